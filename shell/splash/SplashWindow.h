#pragma once
// The start-up animation's window and its reader of the program's pipe lines.

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QSocketNotifier;

// Splits the pipe's byte stream into lines; a line may arrive in pieces or several at once.
class SplashLineReader {
 public:
  // Feeds bytes; returns the complete lines they finish, without their line feeds.
  std::vector<std::string> Feed(const char* bytes, size_t size);

 private:
  std::string m_pending;
};

class SplashWindow : public QWidget {
 public:
  SplashWindow(int socket, const QString& iconPath);
  ~SplashWindow() override;

  // Applies one line ("state:..", "progress:..", "exit:"); false once the window should end.
  bool Apply(const std::string& line);

  QString StateText() const;
  int Progress() const;

 private:
  void OnReadable();
  void End();

  int m_socket;
  SplashLineReader m_reader;
  QLabel* m_state;
  QProgressBar* m_progress;
  QSocketNotifier* m_notifier { nullptr };
};
