/*
 * Turns numeric dial-up codes into texts for the user. stateText() wraps assignStateText(), which
 * looks for a state name first and falls back on errorText() for codes above 600. failureText()
 * serves another set of numbers and shares only errorText() with the rest. No state is kept
 * between calls.
 */
#include "core/dialup/state_texts.h"

#include <string_view>

namespace tevrin {

namespace {

// The name of a known state, empty for any other code.
std::string_view stateName(std::uint16_t code)
{
    // The numbering has gaps: 7 and 9, for example, have no case, come back empty and end as
    // "Unknown State (7)" and "Unknown State (9)" in assignStateText().
    switch (code) {
    case 0:
        return "Opening Serial Port";
    case 1:
        return "Serial Port Opened";
    case 2:
        return "Connecting/Dialling";
    case 3:
        return "Connected/Answered";
    case 4:
        return "Connected/Negotiation";
    case 5:
        return "Validating User and Password";
    case 6:
        return "Authentication Notification";
    case 8:
        return "Authentication Call Back";
    case 10:
        return "Projection Started";
    case 11:
        return "Calculating Link speed";
    case 12:
        return "Authentication acknowledged";
    case 13:
        return "Reauthenticating";
    case 14:
        return "Login Authenticated";
    case 15:
        return "Preparing for Callback";
    case 16:
        return "Waiting for Modem Reset";
    case 17:
        return "Waiting for Callback";
    case 18:
        return "Projection Completion";
    case 19:
        return "Start Authentication";
    case 20:
        return "Callback Complete";
    case 21:
        return "Logon to Network";
    case 22:
        return "Extra Channel Connected";
    case 23:
        return "Extra Channel Disconnected";
    case 4096:
        return "Interactive Terminal";
    case 4097:
        return "Retry Authentication";
    case 4098:
        return "Callback Set By Caller";
    case 4099:
        return "Password Expires";
    case 4100:
        return "Paused for Authentication";
    case 8192:
        return "Connected/Online";
    case 8193:
        return "Disconnected/Offline";
    default:
        break;
    }
    return {};
}

// 601, the one error code a link's status gives.
constexpr std::string_view GoneText = "The connection is gone";

} // namespace

std::string stateText(std::uint16_t code)
{
    std::string text;
    assignStateText(text, code);
    return text;
}

void assignStateText(std::string& out, std::uint16_t code)
{
    // The name has to be tried before the ranges, because 4096 to 4100, 8192 and 8193 lie above
    // 600 and would otherwise read as errors. So 8192 gives "Connected/Online", while 700, which
    // has no name, gives "Dial-up error 700".
    if (const std::string_view name = stateName(code); !name.empty())
        out.assign(name);
    else if (code == 601)
        out.assign(GoneText);
    else if (code <= 600)
        out.assign("Unknown State (").append(std::to_string(code)).append(")");
    else
        out = errorText(code);
}

std::string errorText(int code)
{
    if (code == 601)
        return std::string(GoneText);
    return "Dial-up error " + std::to_string(code);
}

std::string failureText(int failureCode)
{
    // These are not state codes: 6 is "Disconnected" here but "Authentication Notification" in
    // stateName(), so the two tables can't be merged.
    switch (failureCode) {
    case 6:
        return "Disconnected";
    case 8:
        return "Not enough memory";
    case 600:
        return "Device Connecting/Dialling";
    default:
        return errorText(failureCode);
    }
}

} // namespace tevrin
