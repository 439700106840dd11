/*
 * Answers a message for the silent host without showing anything. The answer depends only on the
 * buttons offered: Ok, Cancel, No or Ignore, and Ok for any value outside them.
 */
#include "model/host_services.h"

namespace dorirav {

MessageAnswer SilentHost::ShowMessage(MessageKind, const std::string&, MessageButtons buttons,
                                      const std::string&) {
    switch (buttons) {
        case MessageButtons::Ok: return MessageAnswer::Ok;
        case MessageButtons::OkCancel:
        case MessageButtons::YesNoCancel: return MessageAnswer::Cancel;
        case MessageButtons::YesNo: return MessageAnswer::No;
        case MessageButtons::AbortIgnore:
        case MessageButtons::AbortRetryIgnore: return MessageAnswer::Ignore;
    }
    return MessageAnswer::Ok;
}

}  // namespace dorirav
