#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a call on the UI thread, so a logout or a kill
// ends the program through its normal shutdown instead of in the middle of a poll.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace lk {

class QuitSignalWatcher final : public QObject {
  Q_OBJECT
 public:
  // One instance per process; on_signal gets the signal number.
  explicit QuitSignalWatcher(std::function<void(int)> on_signal, QObject* parent = nullptr);
  ~QuitSignalWatcher() override;

 private:
  void Drain();

  std::function<void(int)> on_signal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace lk
