/*
 * Stores users, certificates and session generations in SQLite through its C interface. Nearly all
 * methods follow one path: build a Query, bind the values in the order of the question marks, then
 * call run() for a change or row() for a result. A statement that cannot be prepared does not stop
 * that chain; it shows as a failure at the end. createSchema() must have run once on a new file
 * before the other methods can work.
 */
#include "GatewayDatabase.h"

#include <cstdio>

namespace {
// WAL mode still allows just one writer at a time; a second one waits up to this long for the lock
// before its statement fails as busy.
constexpr int kBusyTimeoutMs = 15000;

// Statements have to be finalized before the connection closes: sqlite3_close() refuses to close
// while one is left.
struct StmtDeleter {
  void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// A prepared statement with positional bindings.
class Query {
 public:
  // On failure stmt_ stays null. The bind methods then do nothing, and row() and run() return
  // false. The column readers make no such check, so call them only after row() has returned true.
  Query(sqlite3 *db, const char *sql) {
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) == SQLITE_OK) stmt_.reset(raw);
  }
  Query &bind(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLite counts parameters from 1, hence the increment before use. SQLITE_TRANSIENT makes it
    // copy the bytes, which is needed because utf8 is gone when this method returns.
    if (stmt_)
      sqlite3_bind_text(stmt_.get(), ++index_, utf8.constData(), int(utf8.size()),
                        SQLITE_TRANSIENT);
    return *this;
  }
  Query &bind(const std::optional<QString> &text) {
    if (text) return bind(*text);
    // NULL takes up its position like a value, so the bindings that follow stay in line with their
    // question marks.
    if (stmt_) sqlite3_bind_null(stmt_.get(), ++index_);
    return *this;
  }
  Query &bind(qint64 value) {
    if (stmt_) sqlite3_bind_int64(stmt_.get(), ++index_, value);
    return *this;
  }
  Query &bind(const std::optional<qint64> &value) {
    if (value) return bind(*value);
    if (stmt_) sqlite3_bind_null(stmt_.get(), ++index_);
    return *this;
  }
  Query &bindBlob(const QByteArray &bytes) {
    if (stmt_)
      sqlite3_bind_blob(stmt_.get(), ++index_, bytes.constData(), int(bytes.size()),
                        SQLITE_TRANSIENT);
    return *this;
  }
  bool row() {
    last_ = stmt_ ? sqlite3_step(stmt_.get()) : SQLITE_ERROR;
    return last_ == SQLITE_ROW;
  }
  // After row() said no: whether that was the end of the rows rather than an error.
  bool done() const { return last_ == SQLITE_DONE; }
  // For statements that return no rows: a statement that yields one counts as failed here.
  bool run() { return stmt_ && sqlite3_step(stmt_.get()) == SQLITE_DONE; }
  QString text(int col) const {
    // The text is fetched before its length, so that the byte count is that of the UTF-8 form. SQL
    // NULL becomes a null QString.
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt_.get(), col));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(stmt_.get(), col)) : QString();
  }
  bool isNull(int col) const { return sqlite3_column_type(stmt_.get(), col) == SQLITE_NULL; }
  qint64 integer(int col) const { return sqlite3_column_int64(stmt_.get(), col); }
  QByteArray blob(int col) const {
    const auto *b = static_cast<const char *>(sqlite3_column_blob(stmt_.get(), col));
    return QByteArray(b, sqlite3_column_bytes(stmt_.get(), col));
  }

 private:
  Stmt stmt_;
  int index_ = 0;
  int last_ = SQLITE_OK;
};

// IF NOT EXISTS leaves existing tables as they are, so a column added here does not appear in a
// database made earlier. AUTOINCREMENT keeps cert_id growing without reuse, which certs() relies
// on to sort newest first.
const char *kSchema = R"(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  cn TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  pin_hash TEXT NOT NULL,
  birthday TEXT NOT NULL,
  status_override TEXT);
CREATE TABLE IF NOT EXISTS certs (
  cert_id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  serial TEXT NOT NULL UNIQUE,
  der BLOB NOT NULL,
  not_before INTEGER NOT NULL,
  not_after INTEGER NOT NULL,
  renew_from INTEGER NOT NULL,
  issued_at INTEGER NOT NULL,
  activated_at INTEGER,
  superseded INTEGER NOT NULL DEFAULT 0,
  cert_path TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS certs_by_user ON certs(user_id);
CREATE TABLE IF NOT EXISTS session_ends (
  user_id TEXT PRIMARY KEY REFERENCES users(id),
  generation INTEGER NOT NULL);
)";

// Reads by position, so the SELECT lists in user() and users() must keep this same column order.
UserRecord readUser(const Query &q) {
  UserRecord u{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), std::nullopt};
  if (!q.isNull(5)) u.statusOverride = q.text(5);
  return u;
}
}  // namespace

std::unique_ptr<GatewayDatabase> GatewayDatabase::open(const QString &path) {
  sqlite3 *db = nullptr;
  // NOMUTEX turns off SQLite's own locking of the connection: one object must not be used by two
  // threads at the same time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it has to be closed; closing
    // a null one does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return std::unique_ptr<GatewayDatabase>(new GatewayDatabase(db));
}

GatewayDatabase::~GatewayDatabase() {
  sqlite3_close(db_);
}

bool GatewayDatabase::exec(const char *sql) {
  char *error = nullptr;
  const bool ok = sqlite3_exec(db_, sql, nullptr, nullptr, &error) == SQLITE_OK;
  if (error) {
    std::fprintf(stderr, "database: %s\n", error);
    sqlite3_free(error);
  }
  return ok;
}

bool GatewayDatabase::createSchema() {
  // The WAL setting is stored in the database file, so later connections get it from open() alone.
  return exec("PRAGMA journal_mode=WAL;") && exec(kSchema);
}

bool GatewayDatabase::begin() {
  // IMMEDIATE takes the write lock at the start instead of at the first write, so no other
  // connection can change what is read between here and commit().
  return exec("BEGIN IMMEDIATE;");
}
bool GatewayDatabase::commit() {
  return exec("COMMIT;");
}
void GatewayDatabase::rollback() {
  exec("ROLLBACK;");
}

bool GatewayDatabase::addUser(const UserRecord &u) {
  return Query(db_,
               "INSERT INTO users(id, cn, password_hash, pin_hash, birthday, status_override) "
               "VALUES(?, ?, ?, ?, ?, ?)")
      .bind(u.id)
      .bind(u.cn)
      .bind(u.passwordHash)
      .bind(u.pinHash)
      .bind(u.birthday)
      .bind(u.statusOverride)
      .run();
}

std::optional<UserRecord> GatewayDatabase::user(const QString &id) {
  Query q(db_,
          "SELECT id, cn, password_hash, pin_hash, birthday, status_override FROM users "
          "WHERE id = ?");
  q.bind(id);
  if (!q.row()) return std::nullopt;
  return readUser(q);
}

std::vector<UserRecord> GatewayDatabase::users() {
  Query q(db_,
          "SELECT id, cn, password_hash, pin_hash, birthday, status_override FROM users "
          "ORDER BY rowid");
  std::vector<UserRecord> out;
  while (q.row()) out.push_back(readUser(q));
  return out;
}

bool GatewayDatabase::setStatusOverride(const QString &id, const std::optional<QString> &status) {
  Query q(db_, "UPDATE users SET status_override = ? WHERE id = ?");
  // sqlite3_changes() counts matched rows even if the value stays the same, so 1 means that the
  // user exists. An empty status clears the override.
  return q.bind(status).bind(id).run() && sqlite3_changes(db_) == 1;
}

std::optional<qint64> GatewayDatabase::sessionGeneration(const QString &userId) {
  Query q(db_, "SELECT generation FROM session_ends WHERE user_id = ?");
  q.bind(userId);
  if (q.row()) return q.integer(0);
  // No row means that the sessions were never ended, which is generation 0; an empty result is
  // kept for a database error.
  return q.done() ? std::optional<qint64>(0) : std::nullopt;
}

bool GatewayDatabase::endSessions(const QString &userId) {
  // The first call for a user inserts generation 1 and the next raises it to 2. For an unknown id
  // the SELECT yields no row, so nothing changes and the result is false.
  Query q(db_,
          "INSERT INTO session_ends(user_id, generation) SELECT id, 1 FROM users WHERE id = ? "
          "ON CONFLICT(user_id) DO UPDATE SET generation = generation + 1");
  return q.bind(userId).run() && sqlite3_changes(db_) == 1;
}

std::vector<CertRecord> GatewayDatabase::certs(const QString &userId) {
  Query q(db_,
          "SELECT cert_id, user_id, kind, serial, der, not_before, not_after, renew_from, "
          "issued_at, activated_at, superseded, cert_path FROM certs WHERE user_id = ? "
          "ORDER BY cert_id DESC");
  q.bind(userId);
  std::vector<CertRecord> out;
  while (q.row()) {
    CertRecord c;
    c.certId = q.integer(0);
    c.userId = q.text(1);
    c.kind = q.text(2);
    c.serial = q.text(3);
    c.der = q.blob(4);
    c.notBefore = q.integer(5);
    c.notAfter = q.integer(6);
    c.renewFrom = q.integer(7);
    c.issuedAt = q.integer(8);
    // activatedAt stays empty for a certificate that is still pending.
    if (!q.isNull(9)) c.activatedAt = q.integer(9);
    c.superseded = q.integer(10) != 0;
    c.certPath = q.text(11);
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<qint64> GatewayDatabase::insertCert(const CertRecord &c) {
  // activated_at, superseded and cert_path are left to the table's defaults, whatever the record
  // holds: a new certificate starts out pending.
  Query q(db_,
          "INSERT INTO certs(user_id, kind, serial, der, not_before, not_after, renew_from, "
          "issued_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
  q.bind(c.userId)
      .bind(c.kind)
      .bind(c.serial)
      .bindBlob(c.der)
      .bind(c.notBefore)
      .bind(c.notAfter)
      .bind(c.renewFrom)
      .bind(c.issuedAt);
  if (!q.run()) return std::nullopt;
  // cert_id is the table's INTEGER PRIMARY KEY and so the same as its rowid. The value belongs to
  // this connection, so inserts made through others do not disturb it.
  return sqlite3_last_insert_rowid(db_);
}

bool GatewayDatabase::markSuperseded(qint64 certId) {
  // True means that the statement ran, not that a row had this id. The same holds for activate()
  // and setRenewFrom().
  return Query(db_, "UPDATE certs SET superseded = 1 WHERE cert_id = ?").bind(certId).run();
}

bool GatewayDatabase::activate(qint64 certId, qint64 when, const QString &certPath) {
  return Query(db_, "UPDATE certs SET activated_at = ?, cert_path = ? WHERE cert_id = ?")
      .bind(when)
      .bind(certPath)
      .bind(certId)
      .run();
}

bool GatewayDatabase::setRenewFrom(qint64 certId, qint64 when) {
  return Query(db_, "UPDATE certs SET renew_from = ? WHERE cert_id = ?")
      .bind(when)
      .bind(certId)
      .run();
}
