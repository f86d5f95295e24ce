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

// The running kernel, e.g. "Linux 6.1.0-18-amd64".
QString kernelDescription();

} // namespace tevrin
