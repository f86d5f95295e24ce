/*
 * Turns Windows Sockets codes into log text by searching a fixed table, and separately decides
 * which receive failures deserve a report. Both functions work on the numbers of the winsock
 * namespace, so a platform's own error number has to be translated before it gets here. Neither
 * changes any state, and both accept any int, including codes the table does not hold.
 */
#include "core/http/socket_errors.h"

namespace tevrin {

using namespace winsock;

namespace {

// One table row. The text points at a string literal, so it needs no owner and stays valid for the
// whole run.
struct CodeText {
    int code;
    const char* text;
};

// The texts of the Windows Sockets codes the fetch can report.
constexpr CodeText Texts[] = {
    {Interrupted, "Interrupted system call"},
    {BadDescriptor, "Bad file number"},
    {AccessDenied, "Permission denied"},
    {BadAddress, "Bad address"},
    {InvalidArgument, "Invalid argument"},
    {TooManyOpenFiles, "Too many open files"},
    {WouldBlock, "Operation would block"},
    {InProgress, "Operation now in progress"},
    {AlreadyInProgress, "Operation already in progress"},
    {NotASocket, "Socket operation on non-socket"},
    {DestinationRequired, "Destination address required"},
    {MessageTooLong, "Message too long"},
    {WrongProtocolType, "Protocol wrong type for socket"},
    {BadProtocolOption, "Bad protocol option"},
    {ProtocolNotSupported, "Protocol not supported"},
    {SocketTypeNotSupported, "Socket type not supported"},
    {OperationNotSupported, "Operation not supported on socket"},
    {ProtocolFamilyNotSupported, "Protocol family not supported"},
    {AddressFamilyNotSupported, "Address family not supported by protocol family"},
    {AddressInUse, "Address already in use"},
    {AddressNotAvailable, "Can't assign requested address"},
    {NetworkDown, "Network is down"},
    {NetworkUnreachable, "Network is unreachable"},
    {NetworkReset, "Net dropped connection or reset"},
    {ConnectionAborted, "Software caused connection abort"},
    {ConnectionReset, "Connection reset by peer"},
    {NoBufferSpace, "No buffer space available"},
    {AlreadyConnected, "Socket is already connected"},
    {NotConnected, "Socket is not connected"},
    {ShutDown, "Can't send after socket shutdown"},
    {TooManyReferences, "Too many references, can't splice"},
    {TimedOut, "Connection timed out"},
    {ConnectionRefused, "Connection refused"},
    {SymbolicLinkLoop, "Too many levels of symbolic links"},
    {NameTooLong, "File name too long"},
    {HostDown, "Host is down"},
    {HostUnreachable, "No route to host"},
    {NotEmpty, "Directory not empty"},
    {TooManyProcesses, "Too many processes"},
    {TooManyUsers, "Too many users"},
    {QuotaExceeded, "Disc quota exceeded"},
    {StaleHandle, "Stale NFS file handle"},
    {RemotePath, "Too many levels of remote in path"},
    {SystemNotReady, "Network subsystem is unavailable"},
    {VersionNotSupported, "WinSock DLL version out of range"},
    {NotInitialised, "Successful WSAStartup not yet performed"},
    {HostNotFound, "Host not found"},
    {TryAgain, "Non-authoritative host not found"},
    {NoRecovery, "Non-recoverable error"},
    {NoData, "Valid name, no data record of requested type"},
};

} // namespace

std::string socketErrorDescription(int code)
{
    // Built before the search so that an unknown code still shows its number: 5 gives "[5] (no
    // description available)", while 10061 gives "[10061] Connection refused".
    const std::string prefix = "[" + std::to_string(code) + "] ";
    // The first matching row wins, so a second row for the same code would never be used;
    // otherwise the order of rows does not matter.
    for (const CodeText& row : Texts)
        if (row.code == code)
            return prefix + row.text;
    return prefix + "(no description available)";
}

// Works by exclusion: every code not listed here counts as reported, such as TimedOut (10060),
// codes without a text, and also 0. Call it only once a receive has actually failed.
bool isReportedReceiveFailure(int code)
{
    return code != WouldBlock && code != NotASocket && code != ConnectionAborted &&
           code != ConnectionReset;
}

} // namespace tevrin
