/*
 * Translates Linux error numbers into Winsock codes. winsockCodeFromErrno() takes the errno of a
 * socket call; winsockCodeFromLookup() takes a getaddrinfo() result and passes EAI_SYSTEM on to
 * the former. Both are for failures only: a 0 falls through to the default and comes out as an
 * error.
 */
#include "platform/linux/net/socket_errors.h"

#include <cerrno>
#include <netdb.h>

namespace tevrin {

using namespace winsock;

int winsockCodeFromErrno(int err)
{
    switch (err) {
    case EINTR:
        return Interrupted;
    case EBADF:
        return BadDescriptor;
    // A local firewall rule can make a socket call fail with EPERM, so it counts as a denial just
    // like EACCES.
    case EACCES:
    case EPERM:
        return AccessDenied;
    case EFAULT:
        return BadAddress;
    case EINVAL:
        return InvalidArgument;
    case EMFILE:
    case ENFILE:
        return TooManyOpenFiles;
    // EWOULDBLOCK is the same number on Linux; a case of its own would be a duplicate label.
    case EAGAIN:
        return WouldBlock;
    // Winsock reports a pending non-blocking connect as would-block, but here it stays InProgress,
    // so a caller must not wait for WouldBlock after a connect.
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
    case ENOBUFS:
    case ENOMEM:
        return NoBufferSpace;
    case EISCONN:
        return AlreadyConnected;
    case ENOTCONN:
        return NotConnected;
    // EPIPE comes from writing to a connection that can no longer send; it shares the code of a
    // socket that was shut down.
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
    // glibc declares this and the next one only with its GNU extensions on, hence the #ifdef.
    case EAI_NODATA:
        return NoData;
#endif
#ifdef EAI_ADDRFAMILY
    // The host has addresses, but none in the family asked for, which leaves the caller with no
    // data as well.
    case EAI_ADDRFAMILY:
        return NoData;
#endif
    case EAI_MEMORY:
        return NoBufferSpace;
    // The only case that reads err, which must be errno as getaddrinfo() left it: EMFILE becomes
    // TooManyOpenFiles.
    case EAI_SYSTEM:
        return winsockCodeFromErrno(err);
    default:
        return NoRecovery;
    }
}

} // namespace tevrin
