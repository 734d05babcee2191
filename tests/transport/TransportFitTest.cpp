// Downloads, size caps and Big5 replies over the kept session, against a small HTTPS server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <thread>

#include "PeerCipher.h"
#include "common/CommonUtility.h"
#include "common/CoreServices.h"
#include "common/GatewaySettings.h"
#include "common/HttpSession.h"
#include "common/TransportState.h"
#include "gateway/VAROLib.h"
#include "support/TempHome.h"
#include "support/TestHttpsServer.h"
#include "support/TestKeys.h"

namespace {
// Sixteen characters, one AES-128 key; the tests give it to the client library and replyBig5()
// encrypts with it, so the two must stay equal.
const QString kAesKey = "K7rB4wH2eL4sR4eF";
const QByteArray kDocument = "<html><body>範本 #importCertInfo#</body></html>";

// Paths of a document server: where each one leads.
TestHttpsServer::Response documentAnswer(const TestHttpsServer::Request &request, int port) {
  const QByteArray origin = "127.0.0.1:" + QByteArray::number(port);
  auto redirect = [](const QByteArray &to) {
    TestHttpsServer::Response r{302, "<html>moved</html>", "text/html"};
    r.headers.append({"Location", to});
    return r;
  };
  const QString path = request.path;
  if (path == "/doc") return {200, kDocument, "text/html"};
  if (path == "/moved") return redirect("https://" + origin + "/doc");
  if (path == "/moved-twice") return redirect("https://" + origin + "/moved");
  // The redirect leaves HTTPS, which the client must refuse even though the host and port are the
  // same.
  if (path == "/to-http") return redirect("http://" + origin + "/doc");
  if (path == "/loop") return redirect("https://" + origin + "/loop");
  if (path == "/missing") return {404, "<html>not found</html>", "text/html"};
  if (path == "/broken") return {500, "<html>internal error</html>", "text/html"};
  // 5 << 20 is 5242880 bytes, exactly the template cap; the next path answers with one byte more.
  if (path == "/template-5MiB") return {200, QByteArray(5 << 20, 'x'), "text/html"};
  if (path == "/template-over-5MiB") return {200, QByteArray((5 << 20) + 1, 'x'), "text/html"};
  return {404, "", "text/plain"};
}

class TransportFit : public ::testing::Test {
 protected:
  void SetUp() override { server.applyGatewaySettings(settings); }
  QString url(const QString &path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(server.port()).arg(path);
  }
  // Answers a session-key post with these Big5 bytes as the decrypted reply.
  void replyBig5(const QByteArray &big5) {
    // The bytes are captured by value because the handler runs on a server thread after this call
    // has returned.
    server.setHandler([big5](const TestHttpsServer::Request &) {
      return TestHttpsServer::Response{
          200, PeerCipher::encryptAesReply(kAesKey.toUtf8(), big5).toLatin1(), "text/plain"};
    });
  }

  // Declared first so that HOME already points into the temporary folder when the members below
  // are built, and is restored only after they are gone.
  TempHome home;
  // The lambda asks for the port when a request arrives, not while the server is still being
  // constructed.
  TestHttpsServer server{
      [this](const TestHttpsServer::Request &r) { return documentAnswer(r, server.port()); }};
  CoreServices services;
  GatewaySettings settings;
  TransportState transport{settings, services};
  CommonUtility util{transport};
};

TEST_F(TransportFit, DocumentsFollowHttpsRedirectsAndCountOnlyA2xx) {
  const struct {
    const char *path;
    bool data;
  } cases[] = {
      {"/doc", true},   {"/moved", true},    {"/moved-twice", true}, {"/to-http", false},
      {"/loop", false}, {"/missing", false}, {"/broken", false},     {"/template-5MiB", true},
  };
  for (const auto &c : cases) {
    // Each path is fetched twice, into memory and into a file, and both ways must agree on whether
    // there was a document.
    const auto body = util.httpDownload(url(c.path));
    EXPECT_EQ(body.has_value(), c.data) << c.path;
    const QString file = home.file("Downloads" + QString(c.path) + ".pkg");
    EXPECT_EQ(util.httpDownloadAsFile(url(c.path), file), c.data) << c.path;
    // A failed download must leave no file behind, so an error page can never be taken for a
    // package.
    EXPECT_EQ(QFile::exists(file), c.data) << c.path;
    // A redirected download must end with the document itself, not with the "moved" page sent
    // along the way.
    if (c.data && QByteArrayView(c.path).startsWith("/moved")) {
      EXPECT_EQ(body, kDocument) << c.path;
    }
  }
  // The redirect loop stops after five redirects: six requests.
  int loops = 0;
  for (const auto &r : server.requests()) loops += r.path == "/loop";
  // Each of the two downloads of "/loop" makes the first request and five redirected ones, 12 in
  // all.
  EXPECT_EQ(loops, 2 * 6);
}

TEST_F(TransportFit, BodiesOverTheirCapCountAsNothing) {
  // One byte over the cap is refused, while exactly 5 MiB passes in the test above.
  EXPECT_FALSE(util.httpDownload(url("/template-over-5MiB")));
  // The update package may be larger than a template.
  EXPECT_TRUE(util.httpDownloadAsFile(url("/template-over-5MiB"), home.file("Downloads/big.pkg")));

  VAROLib lib(transport);
  lib.setAesKey(kAesKey);
  std::optional<QString> out;
  server.setHandler([](const TestHttpsServer::Request &) {
    // 32 << 20 is 33554432 bytes, so this reply is one byte over 32 MiB.
    return TestHttpsServer::Response{200, QByteArray((32 << 20) + 1, 'A'), "text/plain"};
  });
  // The oversized reply is reported as an error and the output stays empty, so a caller cannot go
  // on with a truncated body.
  EXPECT_EQ(lib.httpAesEncPost("getFnStatus", ParamMap{{"cn", "x"}}, &out), 1);
  EXPECT_FALSE(out);
}

TEST_F(TransportFit, GatewayPostsDoNotFollowRedirects) {
  server.setHandler([this](const TestHttpsServer::Request &) {
    TestHttpsServer::Response r{302, "moved", "text/plain"};
    r.headers.append({"Location", url("/doc").toUtf8()});
    return r;
  });
  std::optional<QByteArray> body;
  // The 302 counts as a completed exchange: the result is 0 and the body is the redirect's own.
  EXPECT_EQ(util.httpConnect(server.baseUrl() + "getSysCfg", "POST", ParamMap{{"a", "1"}}, &body),
            0);
  EXPECT_EQ(body, QByteArray("moved"));
  // One recorded request proves that "/doc" was not fetched.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(TransportFit, Big5RepliesKeepRareCharactersAndTheirCode) {
  VAROLib lib(transport);
  lib.setAesKey(kAesKey);
  std::optional<QString> out, code, msg;
  // "請稍候ヾ碁" as a code page 950 encoder writes it (C6A1, F9D6).
  replyBig5(
      "<Root><rtnCode>E3</rtnCode><rtnMsg>\xBD\xD0\xB5\x79\xAD\xD4\xC6\xA1\xF9\xD6</rtnMsg>"
      "</Root>");
  ASSERT_EQ(lib.httpAesEncPost("getFnStatus", ParamMap{{"cn", "x"}}, &out), 0);
  ASSERT_TRUE(util.getXmlDoc(out, &code, &msg));
  EXPECT_EQ(code, QString("E3"));
  EXPECT_EQ(msg, QString("請稍候ヾ碁"));

  // The pair 81 40 has no character here and must become a single U+FFFD for both bytes, leaving
  // its neighbours intact. The last character, A5 5C, ends in the byte of an ASCII backslash,
  // which must be read as part of the pair.
  replyBig5("<Root><rtnCode>0</rtnCode><rtnMsg>\xA6\xA8\x81\x40\xA5\x5C</rtnMsg></Root>");
  // Cleared so that the first reply cannot pass for the second.
  out.reset();
  ASSERT_EQ(lib.httpAesEncPost("getFnStatus", ParamMap{{"cn", "x"}}, &out), 0);
  ASSERT_TRUE(util.getXmlDoc(out, &code, &msg));
  EXPECT_EQ(code, QString("0"));
  EXPECT_EQ(msg, QString("成") + QChar(0xFFFD) + "功");
}
TEST_F(TransportFit, OneSessionAcrossThreadsAndDroppedConnections) {
  // A worker thread and then the main thread use the same kept connection.
  std::optional<QByteArray> fromWorker, fromMain;
  std::thread worker([&] { fromWorker = util.httpDownload(url("/doc")); });
  // The worker ends before the main thread asks, so the two requests follow each other and one
  // connection is enough. Overlapping requests could need a second one.
  worker.join();
  fromMain = util.httpDownload(url("/doc"));
  EXPECT_EQ(fromWorker, kDocument);
  EXPECT_EQ(fromMain, kDocument);
  // Two requests from two threads came from one client port, so the connection belongs to the
  // shared transport and not to a thread.
  EXPECT_EQ(server.connections(), 1);

  // A server that closes the connection: the next request opens a new one by itself.
  TestHttpsServer closing(TestHttpsServer::documents(kDocument, "text/html"));
  closing.closeAfterEachRequest();
  const QString doc = QStringLiteral("https://127.0.0.1:%1/doc").arg(closing.port());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(util.httpDownload(doc), kDocument) << i;
  // Three requests, each from a new port: the client reconnected every time and no download failed
  // on the closed connection.
  EXPECT_EQ(closing.connections(), 3);
}

}  // namespace

// A gateway that takes the connection and never answers: the cause is the time-out.
TEST(TransportCause, SilentPeerTimesOut) {
  // Nothing ever calls accept(). The kernel still completes the TCP connection from the listen
  // backlog, so connecting succeeds and the client then waits for a TLS answer that does not come.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still zero from the initialiser, so the system picks a free one; getsockname()
  // below reads it back for the URL.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
  HttpSession session(std::nullopt);
  HttpSession::Request request;
  request.url = "https://127.0.0.1:" + QByteArray::number(ntohs(address.sin_port)) + "/x";
  // Keeps the test to about a second, since it has to sit out the whole time-out.
  request.timeoutSeconds = 1;
  Failure why;
  EXPECT_FALSE(session.send(request, &why));
  // The failure must name the cause and the bare host, without the port or path.
  EXPECT_EQ(why, (Failure{FailureCause::TimedOut, "127.0.0.1"}));
  close(listener);
}
