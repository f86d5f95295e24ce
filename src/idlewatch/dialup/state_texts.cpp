/*
 * Maps numeric codes to texts for display. Codes with a text of their own are answered from a
 * switch; the others get a text built around the number. stateText() and failureText() both fall
 * back on errorText(), yet they number things differently: 6 is "Authentication Notification" as a
 * state but "Disconnected" as a failure.
 */
#include "idlewatch/dialup/state_texts.h"

namespace tevrin {

QString stateText(std::uint16_t code)
{
    switch (code) {
    case 0:
        return QStringLiteral("Opening Serial Port");
    case 1:
        return QStringLiteral("Serial Port Opened");
    case 2:
        return QStringLiteral("Connecting/Dialling");
    case 3:
        return QStringLiteral("Connected/Answered");
    case 4:
        return QStringLiteral("Connected/Negotiation");
    case 5:
        return QStringLiteral("Validating User and Password");
    case 6:
        return QStringLiteral("Authentication Notification");
    case 8:
        return QStringLiteral("Authentication Call Back");
    case 10:
        return QStringLiteral("Projection Started");
    case 11:
        return QStringLiteral("Calculating Link speed");
    case 12:
        return QStringLiteral("Authentication acknowledged");
    case 13:
        return QStringLiteral("Reauthenticating");
    case 14:
        return QStringLiteral("Login Authenticated");
    case 15:
        return QStringLiteral("Preparing for Callback");
    case 16:
        return QStringLiteral("Waiting for Modem Reset");
    case 17:
        return QStringLiteral("Waiting for Callback");
    case 18:
        return QStringLiteral("Projection Completion");
    case 19:
        return QStringLiteral("Start Authentication");
    case 20:
        return QStringLiteral("Callback Complete");
    case 21:
        return QStringLiteral("Logon to Network");
    case 22:
        return QStringLiteral("Extra Channel Connected");
    case 23:
        return QStringLiteral("Extra Channel Disconnected");
    // The states from here on lie above 600, so they must be matched in the switch: past it they
    // would be worded as errors.
    case 4096:
        return QStringLiteral("Interactive Terminal");
    case 4097:
        return QStringLiteral("Retry Authentication");
    case 4098:
        return QStringLiteral("Callback Set By Caller");
    case 4099:
        return QStringLiteral("Password Expires");
    case 4100:
        return QStringLiteral("Paused for Authentication");
    case 8192:
        return QStringLiteral("Connected/Online");
    case 8193:
        return QStringLiteral("Disconnected/Offline");
    default:
        break;
    }
    // Gaps in the list end here: 7 gives "Unknown State (7)" and 600 "Unknown State (600)", while
    // 601 goes on to errorText(), and so does 4101, as "Dial-up error 4101".
    if (code <= 600)
        return QStringLiteral("Unknown State (%1)").arg(code);
    return errorText(code);
}

// Does not check the range: a failure code without its own text, say 5, becomes "Dial-up error 5".
// Unlike the fixed texts, this one is built at each call.
QString errorText(int code)
{
    if (code == 601)
        return QStringLiteral("The connection is gone");
    return QStringLiteral("Dial-up error %1").arg(code);
}

// Cases here take precedence over errorText(), which would word 600 as "Dial-up error 600".
QString failureText(int failureCode)
{
    switch (failureCode) {
    case 6:
        return QStringLiteral("Disconnected");
    case 8:
        return QStringLiteral("Not enough memory");
    case 600:
        return QStringLiteral("Device Connecting/Dialling");
    default:
        return errorText(failureCode);
    }
}

} // namespace tevrin
