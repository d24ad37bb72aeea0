/*
 * Keeps one list of observers and calls the matching handlers in the order they were added, before
 * postNotification returns. The observer pointer serves only as the key for removal, so an
 * observer must be removed before anything its handler uses goes away.
 */
#include "platform/NotificationCenter.hpp"

#include <algorithm>

namespace tambrel::platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

void NotificationCenter::addObserver(const void* observer, Handler handler, const QString& name,
                                     Sender object) {
  observations_.push_back({observer, std::move(handler), name, object});
}

void NotificationCenter::postNotification(const QString& name, Sender object) {
  // A copy, so that a handler may add or remove observers while it runs.
  const std::vector<Observation> current = observations_;
  const Notification notification{name, object};
  // An observer removed by an earlier handler is still called in this round; one added waits for
  // the next post.
  for (const Observation& o : current) {
    if (o.name == name && (o.object == nullptr || o.object == object)) o.handler(notification);
  }
}

// Drops all registrations under this pointer, whatever their name or object.
void NotificationCenter::removeObserver(const void* observer) {
  std::erase_if(observations_, [&](const Observation& o) { return o.observer == observer; });
}

}  // namespace tambrel::platform
