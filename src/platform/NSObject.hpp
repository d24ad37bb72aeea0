#pragma once

namespace tambrel::platform {

// The sending object of an action, or the object a notification is about.
// Actions take it and ignore it; it is never dereferenced above this layer.
using Sender = const void*;

// The root object class. Objects that the interface description creates
// receive awakeFromNib once everything is connected.
class NSObject {
 public:
  NSObject() = default;
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;
  virtual ~NSObject() = default;

  // The root initialisation: answers the object itself.
  NSObject* init() { return this; }

  // Sent by the platform after the interface description has been loaded and connected.
  virtual void awakeFromNib() {}
};

}  // namespace tambrel::platform
