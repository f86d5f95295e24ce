#pragma once

namespace tevrin::test {

// The child processes of the stuck-lookup tests: each starts a fetch whose
// name lookup never ends, then ends the fetch and returns from main. The test
// checks that the process does exit, i.e. nothing waits on the lookup.
//
// Returns the exit code, or -1 when argv names no child mode.
int runStuckLookupChild(int argc, char** argv);

inline constexpr const char* InjectedChildFlag = "--stuck-injected-lookup-child";
inline constexpr const char* SystemChildFlag = "--stuck-system-lookup-child";
// Exit code of a child that cannot set up its namespaces.
inline constexpr int ChildCannotRun = 77;

} // namespace tevrin::test
