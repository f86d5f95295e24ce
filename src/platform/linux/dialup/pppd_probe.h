#pragma once

#include <QString>
#include <QStringList>

namespace tevrin {

// Where pppd is looked for by default: the folders of PATH, then /usr/sbin
// and /sbin (pppd lives in sbin, which a user's PATH often lacks).
QStringList defaultPppdSearchDirs();

// The first pppd (a regular file) in the folders; empty when there is none.
// Whether the user may run it does not matter: an installed pppd is enough to
// watch links that someone else dials.
QString findPppd(const QStringList& dirs);

// Runs `<pppd> --version` directly (no shell), waits at most timeoutMs and
// returns the version it names ("2.4.9" from "pppd version 2.4.9"), or an
// empty text when it could not be run, named none or took too long.
QString pppdVersion(const QString& pppdPath, int timeoutMs);

// The version pppd was built as, from its own file: pppd names its plugin
// folder after its version ("/usr/lib/pppd/2.4.9"), and that text is in the
// binary. Reading works for every user who may read the file, while Debian's
// pppd (mode 4754 root:dip) may not be run by most. Empty when there is none.
QString pppdVersionFromBinary(const QString& pppdPath);

// The version from the binary, else from `--version` when we may run it.
QString installedPppdVersion(const QString& pppdPath, int timeoutMs);

// The running kernel, e.g. "Linux 6.1.0-18-amd64".
QString kernelDescription();

} // namespace tevrin
