#pragma once
// UiDispatcher for the desktop program: work from the workers runs in Qt's event loop.
#include <QObject>

#include "platform/LoopDispatcher.h"

namespace lk {

class QtDispatcher final : public QObject, public UiDispatcher {
  Q_OBJECT
 public:
  // Create on the UI thread, after the QApplication.
  explicit QtDispatcher(QObject* parent = nullptr);
  ~QtDispatcher() override;

  bool invoke(std::function<void()> fn, std::stop_token stop = {}) override;
  void post(std::function<void()> fn) override;

  // Releases waiting workers and drops later work; call before joining them at exit.
  void shutdown() { loop_.shutdown(); }

 private:
  LoopDispatcher loop_;
};

}  // namespace lk
