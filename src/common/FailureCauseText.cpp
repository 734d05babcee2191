/*
 * Turns a Failure into a sentence for the user, and converts between write failures and result
 * codes. text() asks three functions, one for each group of causes, and takes the first answer
 * that isn't empty; an empty string thus means that the cause belongs to another group. appended()
 * builds on text(). causeOfCode() and codeOfWriteFailure() read the same kWriteFailures table in
 * opposite directions, so a new row serves both.
 */
#include "common/FailureCauseText.h"

#include <utility>

#include "common/ResultCodes.h"

namespace {
// A failed write whose cause is the whole story has a result code of its own.
constexpr std::pair<int32_t, FailureCause> kWriteFailures[] = {
    {rc::kWriteDiskFull, FailureCause::DiskFull},
    {rc::kWriteFileSizeLimit, FailureCause::FileSizeLimit},
    {rc::kWriteThroughLink, FailureCause::SymbolicLink},
};

QString orDefault(const QString &subject, const QString &fallback) {
  return subject.isEmpty() ? fallback : subject;
}

// Keeps the gap with the optional part: "/a/b" gives "無法寫入檔案 /a/b", and no subject leaves no stray
// space at the end.
QString spaced(const QString &subject) {
  return subject.isEmpty() ? QString() : QStringLiteral(" ") + subject;
}

QString transportText(const Failure &f) {
  // For the cases whose subject is a host. The others read f.subject themselves, as it holds a
  // path, an address, a status or a curl code there.
  const QString host = orDefault(f.subject, QStringLiteral("註冊中心"));
  switch (f.cause) {
    case FailureCause::NameNotResolved:
      return QStringLiteral("無法解析註冊中心的位址 %1").arg(host);
    case FailureCause::ConnectionRefused:
      return QStringLiteral("註冊中心 %1 拒絕連線或無法連線").arg(host);
    case FailureCause::TimedOut:
      return QStringLiteral("註冊中心 %1 未在時限內回應").arg(host);
    case FailureCause::ConnectionLost:
      return QStringLiteral("與註冊中心 %1 的連線中斷").arg(host);
    case FailureCause::TlsUntrusted:
      return f.subject.isEmpty()
                 ? QStringLiteral("註冊中心的 TLS 憑證不受系統信任的憑證機構信任")
                 : QStringLiteral("註冊中心的 TLS 憑證不受 CA 檔 %1 信任").arg(f.subject);
    case FailureCause::TlsFailed:
      return QStringLiteral("與註冊中心 %1 的 TLS 連線無法建立").arg(host);
    case FailureCause::CaFileMissing:
      return QStringLiteral("CA 檔 %1 不存在或無法讀取").arg(f.subject);
    case FailureCause::CaFileNotPem:
      return QStringLiteral("CA 檔 %1 不是 PEM 格式的憑證").arg(f.subject);
    case FailureCause::NotHttpsUrl:
      return QStringLiteral("註冊中心位址「%1」不是 https:// 網址").arg(f.subject);
    case FailureCause::UrlWithoutFinalSlash:
      return QStringLiteral("註冊中心位址「%1」結尾少了「/」").arg(f.subject);
    case FailureCause::ReplyTooLarge:
      return QStringLiteral("註冊中心的回覆超過大小上限");
    case FailureCause::HttpStatus:
      return QStringLiteral("伺服器回應 HTTP %1").arg(f.subject);
    case FailureCause::OtherTransport:
      return QStringLiteral("連線失敗(curl %1)").arg(f.subject);
    case FailureCause::NoSessionKey:
      return QStringLiteral("沒有工作階段金鑰：登入連線已結束，要求未送出，請重新登入");
    case FailureCause::RequestNotSent:
      return QStringLiteral("要求未送出(%1)").arg(f.subject);
    // Causes of the other two groups end here, and so does a new cause that was given no case: it
    // then has no text in any group, and appended() drops it without notice. The default label
    // also keeps the compiler from warning about it.
    default:
      return QString();
  }
}

QString replyText(const Failure &f) {
  switch (f.cause) {
    case FailureCause::GatewayKeyMissing:
      return f.subject.isEmpty()
                 ? QStringLiteral("未設定註冊中心公鑰檔")
                 : QStringLiteral("註冊中心公鑰檔 %1 不存在、無法讀取或不是 PEM 公鑰")
                       .arg(f.subject);
    case FailureCause::WrongGatewayKey:
      return QStringLiteral("註冊中心的回覆無法以設定的註冊中心公鑰%1解開(公鑰不符)")
          .arg(f.subject.isEmpty() ? QString() : QStringLiteral(" %1 ").arg(f.subject));
    case FailureCause::ReplyUnreadable:
      return QStringLiteral("無法解讀註冊中心的回覆");
    default:
      return QString();
  }
}

QString fileText(const Failure &f) {
  switch (f.cause) {
    case FailureCause::FileMissing:
      return QStringLiteral("檔案 %1 不存在或無法讀取").arg(f.subject);
    case FailureCause::FileTooLarge:
      return QStringLiteral("檔案 %1 過大，不予讀取").arg(f.subject);
    case FailureCause::NotAFile:
      return QStringLiteral("%1 不是一般檔案").arg(f.subject);
    case FailureCause::DiskFull:
      return QStringLiteral("磁碟空間不足，無法寫入檔案%1").arg(spaced(f.subject));
    case FailureCause::FileSizeLimit:
      return QStringLiteral("超過系統的檔案大小限制，無法寫入檔案%1").arg(spaced(f.subject));
    // The path stands in mid-sentence, so it needs a space on both sides: "/a/b" gives "儲存路徑 /a/b
    // 是符號連結", while an empty subject closes the gap.
    case FailureCause::SymbolicLink:
      return QStringLiteral("儲存路徑%1是符號連結，不會經由它寫入；請指定實際的檔案路徑")
          .arg(spaced(f.subject) + (f.subject.isEmpty() ? QString() : QStringLiteral(" ")));
    case FailureCause::FolderNotWritable:
      return QStringLiteral("無法在 %1 所在的資料夾建立檔案").arg(f.subject);
    default:
      return QString();
  }
}
}  // namespace

QString FailureCauseText::text(const Failure &failure) {
  // All three texts are built before the loop looks at the first. The groups share no cause, so
  // their order doesn't affect the result.
  for (const auto &part : {transportText(failure), replyText(failure), fileText(failure)}) {
    if (!part.isEmpty()) return part;
  }
  return QString();
}

QString FailureCauseText::appended(const QString &message, const Failure &failure) {
  const QString cause = text(failure);
  if (cause.isEmpty()) return message;
  // FileMissing with "/a" adds "(原因：檔案 /a 不存在或無法讀取)". Only the suffix goes through arg(), so a
  // "%1" inside the message stays as it is.
  return message + QStringLiteral("(原因：%1)").arg(cause);
}

// None means that the code isn't in the table, not that there was no failure.
std::optional<FailureCause> FailureCauseText::causeOfCode(int32_t code) {
  for (const auto &[known, cause] : kWriteFailures) {
    if (known == code) return cause;
  }
  return std::nullopt;
}

// Meant for a write that has failed: None isn't in the table either and would give kNoAnswer.
// Causes without a row, such as FolderNotWritable, share that code, so causeOfCode() can't bring
// them back and the Failure itself has to carry them.
int32_t FailureCauseText::codeOfWriteFailure(FailureCause cause) {
  for (const auto &[code, known] : kWriteFailures) {
    if (known == cause) return code;
  }
  return rc::kNoAnswer;
}
