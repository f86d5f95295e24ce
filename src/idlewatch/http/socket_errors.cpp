/*
 * Translates failures of the socket calls and of getaddrinfo() into Windows Sockets codes, and
 * such codes into the text shown for them. The two winsockCodeFrom functions come first in that
 * path: a lookup that failed with a system error goes on through the errno mapping. The resulting
 * code is what socketErrorDescription() and isReportedReceiveFailure() expect; a raw errno would
 * match none of their codes.
 */
#include "idlewatch/http/socket_errors.h"

#include <cerrno>
#include <netdb.h>

namespace tevrin {

using namespace winsock;

namespace {

// One row of the table below. The text must be Latin-1, as it is read through QLatin1String, and
// must outlive the table, which keeps only the pointer.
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

// Searches the table from the top, so the first row with the code wins. 10054 gives "[10054]
// Connection reset by peer"; 12345 has no row and gives "[12345] (no description available)".
QString socketErrorDescription(int code)
{
    for (const CodeText& row : Texts)
        if (row.code == code)
            return QStringLiteral("[%1] %2").arg(code).arg(QLatin1String(row.text));
    return QStringLiteral("[%1] (no description available)").arg(code);
}

// Expects the errno of a call that has failed: 0 has no case of its own and would come out as
// NetworkDown. Several errno values may share one code, so the mapping can't be turned back.
int winsockCodeFromErrno(int err)
{
    switch (err) {
    case EINTR:
        return Interrupted;
    case EBADF:
        return BadDescriptor;
    // EPERM has no code of its own here and counts as a denied access, like EACCES.
    case EACCES:
    case EPERM:
        return AccessDenied;
    case EFAULT:
        return BadAddress;
    case EINVAL:
        return InvalidArgument;
    // The limit of the process and the limit of the whole system are reported alike.
    case EMFILE:
    case ENFILE:
        return TooManyOpenFiles;
    // On Linux EWOULDBLOCK is the same number as EAGAIN, so a case for it as well would not
    // compile.
    case EAGAIN:
        return WouldBlock;
    case EINPROGRESS:
        return InProgress;
    case EALREADY:
        return AlreadyInProgress;
    case ENOTSOCK:
        return NotASocket;
    case EDESTADDRREQ:
        return DestinationRequired;
    case EMSGSIZE:
        return MessageTooLong;
    case EPROTOTYPE:
        return WrongProtocolType;
    case ENOPROTOOPT:
        return BadProtocolOption;
    case EPROTONOSUPPORT:
        return ProtocolNotSupported;
    case ESOCKTNOSUPPORT:
        return SocketTypeNotSupported;
    case EOPNOTSUPP:
        return OperationNotSupported;
    case EPFNOSUPPORT:
        return ProtocolFamilyNotSupported;
    case EAFNOSUPPORT:
        return AddressFamilyNotSupported;
    case EADDRINUSE:
        return AddressInUse;
    case EADDRNOTAVAIL:
        return AddressNotAvailable;
    case ENETDOWN:
        return NetworkDown;
    case ENETUNREACH:
        return NetworkUnreachable;
    case ENETRESET:
        return NetworkReset;
    case ECONNABORTED:
        return ConnectionAborted;
    case ECONNRESET:
        return ConnectionReset;
    // Running out of memory is reported like running out of socket buffers, for want of a closer
    // code.
    case ENOBUFS:
    case ENOMEM:
        return NoBufferSpace;
    case EISCONN:
        return AlreadyConnected;
    case ENOTCONN:
        return NotConnected;
    // EPIPE is what a send() gets once the connection can no longer be written to, which is the
    // state ShutDown describes.
    case EPIPE:
    case ESHUTDOWN:
        return ShutDown;
    case ETOOMANYREFS:
        return TooManyReferences;
    case ETIMEDOUT:
        return TimedOut;
    case ECONNREFUSED:
        return ConnectionRefused;
    case ELOOP:
        return SymbolicLinkLoop;
    case ENAMETOOLONG:
        return NameTooLong;
    case EHOSTDOWN:
        return HostDown;
    case EHOSTUNREACH:
        return HostUnreachable;
    case ENOTEMPTY:
        return NotEmpty;
    case EUSERS:
        return TooManyUsers;
    case EDQUOT:
        return QuotaExceeded;
    case ESTALE:
        return StaleHandle;
    case EREMOTE:
        return RemotePath;
    default:
        // Anything else from a socket call means the network stack failed us.
        return NetworkDown;
    }
}

// Takes err as an argument instead of reading errno here, so the caller must save it right after
// the lookup, before another call changes it. It matters for EAI_SYSTEM alone.
int winsockCodeFromLookup(int gaiError, int err)
{
    switch (gaiError) {
    case EAI_NONAME:
        return HostNotFound;
    case EAI_AGAIN:
        return TryAgain;
    case EAI_FAIL:
        return NoRecovery;
#ifdef EAI_NODATA
    // Not every C library defines this code and the next, hence the guards. Both mean that the
    // name exists but has no address of the kind asked for.
    case EAI_NODATA:
        return NoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
        return NoData;
#endif
    case EAI_MEMORY:
        return NoBufferSpace;
    // The lookup failed in a system call, so the reason is in err: EMFILE, for example, becomes
    // TooManyOpenFiles, 10024.
    case EAI_SYSTEM:
        return winsockCodeFromErrno(err);
    // Other results, such as a bad flag or an unsupported family, would not go away on a retry, so
    // they count as final.
    default:
        return NoRecovery;
    }
}

bool isReportedReceiveFailure(int code)
{
    // Takes a translated code: ETIMEDOUT becomes 10060 and is reported, while ECONNRESET becomes
    // 10054 and is not.
    return code != WouldBlock && code != NotASocket && code != ConnectionAborted &&
           code != ConnectionReset;
}

} // namespace tevrin
