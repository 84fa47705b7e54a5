#include "ui/QtDispatcher.h"

#include <QMetaObject>
#include <QPointer>

namespace lk {

QtDispatcher::QtDispatcher(QObject* parent) : QObject(parent) {
  // A queued call per job: Qt runs it in this object's (the UI) thread.
  loop_.setWakeHook([this] {
    QMetaObject::invokeMethod(this, [this] { loop_.processPending(); }, Qt::QueuedConnection);
  });
}

QtDispatcher::~QtDispatcher() { loop_.shutdown(); }

bool QtDispatcher::invoke(std::function<void()> fn, std::stop_token stop) {
  return loop_.invoke(std::move(fn), stop);
}

void QtDispatcher::post(std::function<void()> fn) { loop_.post(std::move(fn)); }

}  // namespace lk
