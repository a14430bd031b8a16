#pragma once
// The object a page reaches through the web channel: one call with a binding's name and its
// arguments. The view checks the document and the name before anything runs.

#include <QObject>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace wke {

class QtBridge : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<QVariant(const QString& name, const QVariantList& args)>;
  explicit QtBridge(Handler handler, QObject* parent = nullptr)
      : QObject(parent), m_handler(std::move(handler)) {}

  Q_INVOKABLE QVariant call(const QString& name, const QVariantList& args) {
    return m_handler ? m_handler(name, args) : QVariant();
  }

 private:
  Handler m_handler;
};

}  // namespace wke
