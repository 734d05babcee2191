#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// One reply: <Root> with rtnCode, rtnMsg and the operation's elements, as Big5 XML bytes.
class ReplyDocument {
 public:
  using Fields = std::vector<std::pair<QString, QString>>;

  static ReplyDocument ok();
  static ReplyDocument refusal(const QString &code, const QString &message);

  ReplyDocument &add(const QString &name, const QString &value);
  ReplyDocument &addGroup(const QString &name, const Fields &children);

  QString rtnCode() const { return code_; }
  QByteArray toBig5() const;

 private:
  QString code_;
  QString xml_;
};
