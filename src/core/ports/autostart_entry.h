#pragma once

// The entry that makes the system start this program when the user logs on,
// under the name "Tevrin" and naming the program's file (an XDG autostart
// entry on Linux, the Run key's value on Windows). The program writes or
// deletes it at once when "Load on Startup" is switched, and never reads it
// to decide anything.

#include <string>

namespace tevrin {

class AutostartEntry {
public:
    virtual ~AutostartEntry() = default;

    // The running program's full path, UTF-8, as the entry would name it.
    virtual std::string programPath() const = 0;

    // Whether the entry can name that path at all (on Linux: an absolute
    // path that holds no control character and nothing that was not UTF-8).
    virtual bool canNameProgram() const = 0;

    // Writes the entry naming the program (making what it needs on the
    // way), replacing one that is there. False when not done.
    virtual bool write() = 0;

    // Deletes the entry; one that is not there is deleted already (true).
    virtual bool remove() = 0;

    // Whether an entry of this name is there.
    virtual bool present() const = 0;
};

} // namespace tevrin
