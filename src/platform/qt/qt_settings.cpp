#include "platform/qt/qt_settings.h"

#include <QSettings>
#include <QStringList>

namespace kelvora::platform {

namespace {

// The application name serves as both organisation and application, so each program's values
// sit in a folder of its own name.
QSettings storeFor(const std::string& app) {
  const QString name = QString::fromStdString(app);
  return QSettings(QSettings::UserScope, name, name);
}

QString keyPath(const std::string& section, const std::string& key) {
  return QString::fromStdString(section) + '/' + QString::fromStdString(key);
}

}  // namespace

std::string QtSettings::get(const std::string& app, const std::string& section,
                            const std::string& key, const std::string& fallback) {
  const QVariant v = storeFor(app).value(keyPath(section, key));
  if (!v.isValid()) return fallback;
  // An unquoted value with commas, as a hand edit may leave it, reads back as a list.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(',').toStdString();
  return v.toString().toStdString();
}

void QtSettings::save(const std::string& app, const std::string& section, const std::string& key,
                      const std::string& value) {
  QSettings store = storeFor(app);
  store.setValue(keyPath(section, key), QString::fromStdString(value));
  store.sync();
}

}  // namespace kelvora::platform
