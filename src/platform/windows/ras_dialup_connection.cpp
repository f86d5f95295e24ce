#include "platform/windows/ras_dialup_connection.h"

#include "core/dialup/state_texts.h"
#include "platform/windows/ras_windows_version.h"

#include <utility>

namespace tevrin {

namespace {
constexpr int PollIntervalMs = 50;
} // namespace

RasDialUpConnection::RasDialUpConnection(std::shared_ptr<RasApi> ras, Options options)
    : ras_(std::move(ras)), options_(std::move(options)), text_(ras_->errorText(StateNoConnection))
{
}

std::string RasDialUpConnection::DUNInfo()
{
    return "RAS/" + windowsVersionText();
}

std::string RasDialUpConnection::DUNVersion()
{
    return moduleVersionText(ras_->module(), "rasapi32.dll");
}

void RasDialUpConnection::refreshConnections()
{
    current_ = ras_->enumerate() && !ras_->connections().empty()
                   ? RasApi::toHandle(ras_->connections().front().handle)
                   : 0;
}

void RasDialUpConnection::setFailure(DWORD failure)
{
    code_ = StateNoConnection;
    // The core names the failures a status query is known for; the rest
    // are the platform's to tell.
    const int code = static_cast<int>(failure);
    text_ = failureText(code);
    if (text_ == errorText(code))
        text_ = ras_->errorText(code);
}

void RasDialUpConnection::readStatus(std::uint32_t handle)
{
    if (handle == 0 || !ras_->installed()) {
        code_ = StateNoConnection;
        text_ = ras_->errorText(StateNoConnection);
        return;
    }
    RasConnStatus7 status = {};
    status.status.dwSize = sizeof(status);
    if (const DWORD failure = ras_->getConnectStatus(ras_->fromHandle(handle), &status);
        failure != ERROR_SUCCESS) {
        setFailure(failure);
        return;
    }
    code_ = static_cast<std::uint16_t>(status.status.rasconnstate);
    if (status.status.dwError > 600) {
        text_ = ras_->errorText(static_cast<int>(status.status.dwError));
        return;
    }
    assignStateText(text_, code_);
    // A code above 600 the core has no name for is a RAS error code.
    if (code_ > 600 && text_ == errorText(code_))
        text_ = ras_->errorText(code_);
}

void RasDialUpConnection::hangUp(std::uint32_t handle, int timeoutMs, bool /*reportStates*/)
{
    const std::int64_t start = options_.clock();
    hangUpFailure_.clear();
    // Only a connection of the list is hung up: a stale handle must not end
    // whatever connection has its value now.
    const RasApi::Listed* listed = ras_->enumerate() ? ras_->find(handle) : nullptr;
    if (listed == nullptr) {
        readStatus(handle);
        return;
    }
    const std::string name = utf8FromWide(listed->entryName);
    if (const DWORD failure = ras_->hangUp(listed->handle); failure != ERROR_SUCCESS) {
        readStatus(handle);
        if (code_ != StateDisconnected && code_ != StateNoConnection) {
            hangUpFailure_ = name + " not hung up: " + ras_->errorText(static_cast<int>(failure)) +
                             " (" + std::to_string(failure) + ")";
        }
        return;
    }
    for (;;) {
        readStatus(handle);
        if (code_ == StateDisconnected || code_ == StateNoConnection)
            return;
        if (options_.clock() - start > timeoutMs)
            break;
        options_.sleep(PollIntervalMs);
    }
    hangUpFailure_ = name + " still up " + std::to_string(timeoutMs) + " ms after it was hung up";
}

} // namespace tevrin
