#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#include "ProgramInterface.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/Nib.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/Paths.hpp"
#include "platform/UserDefaults.hpp"

namespace tambrel::testing {

// Runs of the program one after another in one test process, each begun as
// the process begins one: a new controller, no termination asked, the
// settings store read afresh from its file, a new interface.
class ProgramRuns {
 public:
  // The test process starts as a new user's first: no recovery copies left
  // by an earlier run of the test. Runs of this one see each other's.
  ProgramRuns() { QDir(platform::userStateFolder()).removeRecursively(); }
  ProgramRuns(const ProgramRuns&) = delete;
  ProgramRuns& operator=(const ProgramRuns&) = delete;
  ~ProgramRuns() { stop(); }

  // A new run up to the moment before awakeFromNib.
  TambrelCtrl* load() {
    begin();
    interface_ = loadMainInterface();
    platform::Application::setMainWindow(interface_.mainWindow);
    return controller();
  }

  // A new run started as the program starts it.
  TambrelCtrl* start() {
    begin();
    interface_ = testing::startProgramInterface();
    return controller();
  }

  // The controller of the run, awoken by load's caller.
  void awake() {
    controller()->awakeFromNib();
    interface_.mainWindow.makeKeyAndOrderFront();
  }

  // Ends the run's interface; its controller stops observing.
  void stop() {
    if (TambrelCtrl* ctrl = controller()) {
      platform::NotificationCenter::defaultCenter().removeObserver(ctrl);
    }
    interface_ = {};
  }

 private:
  void begin() {
    // What the run before left queued (a request asked for again once a
    // compile was over, windows to delete) goes to that run, not this one.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::Application::resetTerminationForTesting();
    platform::UserDefaults::resetStandardUserDefaultsForTesting();
  }

  TambrelCtrl* controller() const { return testing::controllerOf(interface_); }

  platform::LoadedInterface interface_;
};

}  // namespace tambrel::testing
