/*
 * Sends the gateway what an ordinary client would not: broken forms, oversized bodies, silent
 * connections and control characters in a path, and also many clients at once. rawPost() goes
 * around the client library's encryption but still verifies the server certificate, so the gateway
 * sees exactly the bytes a test chose. After the malformed requests, and while idle connections
 * are held, a GatewayTestClient request shows that normal service goes on. The tests use the
 * fixture's shared gateway process, so whatever one leaves behind is met by the next.
 */
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QUrl>
#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "DevGatewayFixture.h"
#include "common/CommonUtility.h"
#include "common/CoreServices.h"

namespace {
// With answered false the connection gave no HTTP response, which a test must tell apart from a
// refusal that has a status.
struct RawResult {
  bool answered = false;
  int status = 0;
  std::string body;
};

RawResult rawPost(const DevGatewayProcess &gateway, const std::string &path,
                  const std::string &body,
                  const char *contentType = "application/x-www-form-urlencoded; charset=UTF-8") {
  const QUrl url(gateway.url());
  httplib::SSLClient client("127.0.0.1", url.port());
  client.set_ca_cert_path(gateway.caFile().toStdString().c_str());
  client.enable_server_certificate_verification(true);
  const auto res = client.Post(path.c_str(), body, contentType);
  if (!res) return {};
  return {true, res->status, res->body};
}
}  // namespace

TEST_F(DevGatewayTest, MalformedRequestsGetARefusalNeverACrash) {
  const std::string api = "/KVETH/api/";
  // 256 bytes is the length of one block under the gateway's 2048-bit key, so the value has the
  // right shape and fails only on its content. Percent-encoding is needed because base64 may
  // contain + and =, which have a meaning of their own in a form.
  const std::string garbage256 =
      QByteArray(256, '\x5a').toBase64().toPercentEncoding().toStdString();
  struct Case {
    const char *what;
    std::string path, body;
    const char *contentType;
  } cases[] = {
      {"not a form", api + "checkVersion", "%%%&&&==", "application/x-www-form-urlencoded"},
      {"empty body", api + "doLogin", "", "application/x-www-form-urlencoded"},
      {"wrong base64", api + "doLogin", "id=!!!!&pwd=%3D%3D&osType=abc",
       "application/x-www-form-urlencoded"},
      {"garbage ciphertext", api + "doLogin",
       "id=" + garbage256 + "&pwd=" + garbage256 + "&osType=" + garbage256,
       "application/x-www-form-urlencoded"},
      {"duplicate name", api + "checkVersion", "os=a&os=b", "application/x-www-form-urlencoded"},
      {"unknown operation", api + "doMagic", "a=b", "application/x-www-form-urlencoded"},
      {"unknown session", api + "SID:nosuchsession/getFnStatus", "cn=x",
       "application/x-www-form-urlencoded"},
      {"not a form type", api + "checkVersion", "{\"os\":\"mac\"}", "application/json"},
      {"oversized", api + "doLogin", "id=" + std::string(2 * 1024 * 1024, 'A'),
       "application/x-www-form-urlencoded"},
  };
  for (const Case &c : cases) {
    const RawResult r = rawPost(gateway(), c.path, c.body, c.contentType);
    EXPECT_TRUE(r.answered) << c.what;
    // Either a 200 with a refusal in the body or a 4xx is acceptable. A 5xx would mean the input
    // got as far as an internal failure.
    EXPECT_TRUE(r.status == 200 || (r.status >= 400 && r.status < 500))
        << c.what << " " << r.status;
    if (r.status == 200) {
      EXPECT_FALSE(r.body.empty()) << c.what;
    }
  }
  // The oversized case again, since the table accepts any 4xx while this one must be exactly 413.
  // The body is just over 2 MiB: 2097152 letters plus "id=".
  const RawResult big =
      rawPost(gateway(), api + "doLogin", "id=" + std::string(2 * 1024 * 1024, 'A'));
  EXPECT_EQ(big.status, 413);
  // Still serving, and the garbage was refused rather than accepted.
  GatewayTestClient client(settings);
  EXPECT_EQ(client.pub("checkVersion", {{"os", "mac"}, {"version", "1.0"}}).code(), "0");
}

TEST_F(DevGatewayTest, RefusalsOfRawRequestsDecryptToNonZeroCodes) {
  const std::string garbage = QByteArray(256, '\x11').toBase64().toPercentEncoding().toStdString();
  const RawResult r = rawPost(gateway(), "/KVETH/api/doLogin", "id=" + garbage + "&pwd=" + garbage);
  ASSERT_TRUE(r.answered);
  // Undoes the reply's layers in order: base64, then RSA with the public key, then Big5. Doing it
  // by hand shows the refusal is encrypted like any other reply, even when the request could not
  // be decrypted.
  const auto cipher = QByteArray::fromBase64(QByteArray::fromStdString(r.body));
  CoreServices services;
  TransportState transport(settings, services);
  const auto plain = RSAUtility(transport).decryptWithPublicKey(cipher);
  ASSERT_TRUE(plain.has_value());
  const auto text = CommonUtility::decodeBig5(*plain);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->contains("<rtnCode>1101</rtnCode>")) << text->toStdString();
  EXPECT_TRUE(text->contains("參數")) << "Chinese refusal text survives Big5";
}

// Users are added one after another before any thread starts, so only sign-in and the queries run
// at the same time. The users vector is no longer changed once the threads hold references into
// it.
TEST_F(DevGatewayTest, FiftyClientsSignInAndQueryAtOnce) {
  constexpr int kClients = 50;
  std::vector<TestUser> users;
  for (int i = 0; i < kClients; ++i) {
    const auto user = addUser(gateway());
    ASSERT_TRUE(user.has_value());
    users.push_back(*user);
  }
  // Each thread writes only its own element, so no lock is needed, and the elements are read after
  // every thread has been joined.
  std::vector<std::string> failures(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      const TestUser &user = users[size_t(i)];
      GatewayTestClient client(settings);
      const GatewayReply login = client.signIn(user.id, user.password);
      const GatewayReply cfg = client.pub("getSysCfg", {{"version", "1.0"}});
      const GatewayReply status = client.aes("getFnStatus", {{"cn", user.cn()}});
      const GatewayReply cert = client.aes("qryCert", {{"cn", user.cn()}});
      // The chain records only the first step that went wrong. The certificate query has to fail
      // with a readable code, because these users have no certificate yet.
      if (login.code() != "0" || login.root.value("cn") != user.cn())
        failures[size_t(i)] = "sign-in";
      else if (cfg.root.value("pfx.pwd.minLen").isEmpty())
        failures[size_t(i)] = "configuration";
      else if (status.root.value("fnStatus") != "10")
        failures[size_t(i)] = "function status";
      else if (cert.code() == "0" || cert.code() == "<none>")
        failures[size_t(i)] = "certificate query";
    });
  }
  for (std::thread &t : threads) t.join();
  for (int i = 0; i < kClients; ++i) EXPECT_EQ(failures[size_t(i)], "") << "client " << i;
}

namespace {
// A TCP connection from the given loopback address that never sends a byte; -1 on failure.
int idleConnection(const char *fromAddress, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, fromAddress, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// recv() gives 0 once the peer has closed, and again on each later call, so repeated counts do not
// lose a connection. An open, silent connection gives -1 because MSG_DONTWAIT does not wait; a
// reset also gives -1 and is not counted.
bool closedByPeer(int fd) {
  char byte = 0;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}
}  // namespace

// Idle connections, from the client's own address and from another one, cannot keep a real
// client out; one address holds a bounded number of them.
TEST_F(DevGatewayTest, ServesARealClientWhileIdleConnectionsAreHeld) {
  constexpr int kIdle = 300;
  const int port = QUrl(gateway().url()).port();
  std::vector<int> sameAddress, otherAddress;
  for (int i = 0; i < kIdle; ++i) {
    sameAddress.push_back(idleConnection("127.0.0.1", port));
    otherAddress.push_back(idleConnection("127.0.0.2", port));
  }
  // A failed connect would make the load smaller than intended, so the test stops unless all 600
  // connections were made.
  ASSERT_EQ(std::count(sameAddress.begin(), sameAddress.end(), -1), 0);
  ASSERT_EQ(std::count(otherAddress.begin(), otherAddress.end(), -1), 0);

  // Runs in another thread so that a gateway blocked by idle connections shows up as a failure
  // after 20 seconds.
  auto signIn = std::async(std::launch::async, [this] {
    return GatewayTestClient(settings)
        .pub("checkVersion", {{"os", "mac"}, {"version", "1.0"}})
        .code();
  });
  ASSERT_EQ(signIn.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(signIn.get(), "0");

  // All but the newest few of the other address's connections have been closed.
  int closed = 0;
  // The gateway closes connections in its own time, so this polls for up to 5 seconds and stops
  // early once 236 of the 300 are closed, which leaves at most 64 open.
  for (int attempt = 0; attempt < 50 && closed < kIdle - 64; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    closed = int(std::count_if(otherAddress.begin(), otherAddress.end(), closedByPeer));
  }
  EXPECT_GE(closed, kIdle - 64);
  for (int fd : sameAddress) ::close(fd);
  for (int fd : otherAddress) ::close(fd);
}

// Paths and methods are the client's text: line breaks and escape sequences are escaped in
// the log, not written.
TEST_F(DevGatewayTest, LogEscapesControlCharacters) {
  // The path decodes to a line feed before "forged" and an escape character before "[31m". Written
  // raw, the first would begin a log line of the client's choosing and the second would colour a
  // terminal.
  rawPost(gateway(), "/KVETH/api/x%0Aforged%1B%5B31mline", "a=b");
  const QByteArray log = gateway().serverLog();
  EXPECT_TRUE(log.contains("x\\x0Aforged\\x1B[31mline")) << log.right(300).constData();
  EXPECT_FALSE(log.contains("\nforged"));
  EXPECT_FALSE(log.contains('\x1b'));
}
