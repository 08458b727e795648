#pragma once

// A window message posted to the event loop: PostMessage queues it as this event, and the
// event hub hands it to the target's WndProc when the loop takes it off the queue.

#include "core/export.h"
#include "vcl/classes.h"

#include <QEvent>

QLRP_INTERFACE_BEGIN

namespace qlrp::vcl {

QEvent::Type PostedMessageType();

class PostedMessageEvent : public QEvent {
public:
    explicit PostedMessageEvent(const TMessage& m) : QEvent(PostedMessageType()), message(m) {}
    TMessage message;
};

}  // namespace qlrp::vcl

QLRP_INTERFACE_END
