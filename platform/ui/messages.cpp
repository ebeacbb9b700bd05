/*
 * Maps pairs of class and message number to handler functions, and keeps a queue of messages to be
 * performed later. Dispatch and the inherited call share one lookup that climbs the class chain.
 * Posting adds a queue entry and a Qt event carrying the same serial number; when the event
 * arrives, the entry is taken out and sent through the target's Perform. The queue decides whether
 * a message still exists: once an entry is removed, its event finds nothing to do.
 */
#include "platform/ui/messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <deque>
#include <unordered_map>

#include "platform/ui/controls.h"
#include "platform/ui/qtpeer_p.h"

namespace qel {

// ---- Handlers ---------------------------------------------------------------------------------------

namespace {

struct HandlerKey {
  TClass cls;
  Cardinal msg;
  friend bool operator==(const HandlerKey&, const HandlerKey&) = default;
};

struct HandlerKeyHash {
  std::size_t operator()(const HandlerKey& key) const noexcept {
    return std::hash<const void*>()(key.cls) ^ (std::hash<Cardinal>()(key.msg) * 0x9E3779B97F4A7C15ull);
  }
};

// Never destroyed: handlers are registered by statics of other units.
std::unordered_map<HandlerKey, TMessageHandler, HandlerKeyHash>& Handlers() {
  // Built on the first call, so a registration made during static initialisation finds the map
  // whichever unit is initialised first.
  static auto* handlers = new std::unordered_map<HandlerKey, TMessageHandler, HandlerKeyHash>();
  return *handlers;
}

}  // namespace

void RegisterMessageHandler(TClass cls, Cardinal msg, TMessageHandler handler) {
  Handlers()[HandlerKey{cls, msg}] = handler;
}

TMessageHandler FindMessageHandler(TClass cls, Cardinal msg) {
  const auto& handlers = Handlers();
  for (; cls; cls = cls->ClassParent()) {
    auto it = handlers.find(HandlerKey{cls, msg});
    if (it != handlers.end()) return it->second;
  }
  return nullptr;
}

bool DispatchMessageTo(TObject* self, TMessage& message) {
  TMessageHandler handler = FindMessageHandler(self->ClassType(), message.Msg);
  if (!handler) return false;
  handler(self, message);
  return true;
}

void InheritedMessageOf(TClass handlerClass, TObject* self, TMessage& message) {
  // The search starts above the class whose handler is running, not at the object's own class;
  // otherwise that handler would find itself again and recurse without end.
  TMessageHandler handler = handlerClass ? FindMessageHandler(handlerClass->ClassParent(), message.Msg) : nullptr;
  if (handler) {
    handler(self, message);
    return;
  }
  if (auto* control = dynamic_cast<TControl*>(self)) control->DefaultHandler(message);
}

// ---- Posted messages --------------------------------------------------------------------------------

namespace {

struct PostedMessage {
  TControl* target;
  Cardinal msg;
  WPARAM wParam;
  LPARAM lParam;
  std::uint64_t serial;
};

std::deque<PostedMessage>& Queue() {
  static auto* queue = new std::deque<PostedMessage>();
  return *queue;
}

const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedEvent : public QEvent {
public:
  explicit PostedEvent(std::uint64_t serial) : QEvent(kPostedType), serial(serial) {}
  std::uint64_t serial;
};

// Receives the toolkit's events that stand for posted messages, in the
// order they were posted among all other events.
class MessagePump : public QObject {
public:
  bool event(QEvent* event) override {
    if (event->type() != kPostedType) return QObject::event(event);
    std::uint64_t serial = static_cast<PostedEvent*>(event)->serial;
    auto& queue = Queue();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if (it->serial != serial) continue;
      PostedMessage message = *it;
      // The entry is copied and erased before the handler runs, because the handler may post or
      // remove messages and so invalidate the iterator.
      queue.erase(it);
      // The target may have been freed while the message waited, so the pointer is checked before
      // anything is called through it.
      if (IsLiveObject(message.target))
        detail::GuardEvent(message.target, [&] {
          message.target->Perform(message.msg, message.wParam, message.lParam);
        });
      break;
    }
    return true;
  }
};

MessagePump* Pump() {
  static MessagePump* pump = nullptr;
  if (!pump) {
    EnsureQtApplication();
    pump = new MessagePump;
  }
  return pump;
}

}  // namespace

void PostMessage(TControl* control, Cardinal msg, WPARAM wParam, LPARAM lParam) {
  if (!control) return;
  // Serials tell identical messages apart: the same message posted twice first gets 1 and 2, and
  // each event takes out only its own entry.
  static std::uint64_t nextSerial = 0;
  std::uint64_t serial = ++nextSerial;
  MessagePump* pump = Pump();
  Queue().push_back(PostedMessage{control, msg, wParam, lParam, serial});
  QCoreApplication::postEvent(pump, new PostedEvent(serial));
}

bool IsMessageWaiting(const TControl* control, Cardinal msg) {
  for (const PostedMessage& m : Queue())
    if (m.target == control && m.msg == msg) return true;
  return false;
}

int RemovePostedMessages(const TControl* control, Cardinal msg) {
  auto& queue = Queue();
  auto before = queue.size();
  // A msg of 0 matches every number. With five entries queued and two matching, the size drops
  // from 5 to 3 and 2 is returned.
  std::erase_if(queue, [&](const PostedMessage& m) {
    return m.target == control && (msg == 0 || m.msg == msg);
  });
  return static_cast<int>(before - queue.size());
}

int PostedMessageCount() { return static_cast<int>(Queue().size()); }

}  // namespace qel
