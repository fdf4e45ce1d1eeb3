// qvex-ctl live --mqtt against a real mosquitto broker: what arrives, in
// which order, the retained status and last will, several controllers of an
// inventory, the queue across a restart of the program during an outage, a
// refused login, refused messages, TLS and the options it refuses. The
// loop's pace during a broker outage is test_mqtt_run's.
#include "tests/ctl/ctl_fixture.h"
#include "tests/publish/broker.h"

#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <thread>

using namespace ctl_test;
using namespace mqtt_test;

namespace {

class MqttCtlTest : public CtlJobTest {
  protected:
    Broker broker;
    Subscriber subscriber;

    DataHome dataHome{dir.path()};

    void SetUp() override { ASSERT_TRUE(sim.start({})); }
    QString dirPath() const { return dir.path(); }
    QStringList live(int count, const QString &out, const std::string &url, const QStringList &extra = {}) {
        return QStringList{"live", "--count", QString::number(count), "--out", out, "--mqtt",
                           QString::fromStdString(url)} +
               extra;
    }
    // Data rows of a record file, split into fields.
    static std::vector<std::vector<std::string>> rows(const std::string &text) {
        std::vector<std::vector<std::string>> out;
        bool below = false;
        for (const std::string &line : LinesOf(text)) {
            if (below && !line.empty()) {
                out.emplace_back(1);
                for (char c : line) {
                    if (c == ',') out.back().emplace_back();
                    else out.back().back() += c;
                }
            }
            below = below || line.rfind("INDEX,", 0) == 0;
        }
        return out;
    }
};

const char *const kValueColumns[] = {"RESULT A", "NORM A", "RAW A", "MAX{ RAW A }", "RESULT B",
                                     "NORM B",   "RAW B",  "MAX{ RAW B }", "EVAL 1", "EVAL 2"};

TEST_F(MqttCtlTest, TwoHundredCyclesArriveInOrderEachEqualToTheRowRecordedForIt) {
    ASSERT_TRUE(broker.start(dirPath(), {}));
    ASSERT_TRUE(subscriber.start(broker.port(), "plant/scope"));
    const QString csv = path("live.csv");
    const CtlResult r = ctl(live(200, csv, broker.url("plant/scope")));
    ASSERT_EQ(r.code, 0) << Describe(r);

    const auto recorded = rows(Slurp(csv));
    ASSERT_EQ(recorded.size(), 200u);
    ASSERT_TRUE(Subscriber::waitFor([&] { return subscriber.payloads("plant/scope/live").size() >= 200; }, 10.0));
    const std::vector<std::string> sent = subscriber.payloads("plant/scope/live");
    ASSERT_EQ(sent.size(), 200u) << "one message a cycle, none twice";
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(sent[i]);
        const auto &row = recorded[i];
        EXPECT_EQ(JsonField(sent[i], "index"), row[0]);
        const std::string time = JsonField(sent[i], "time");
        EXPECT_EQ(time.size(), 12u);
        EXPECT_EQ(time.substr(0, 8), row[1]) << "the row's TIMESTAMP is the message's time to the second";
        for (std::size_t c = 0; c < 10; ++c) EXPECT_EQ(JsonField(sent[i], kValueColumns[c]), row[c + 2]);
    }

    // The status the broker keeps: online while the job ran, offline after.
    const std::vector<std::string> status = subscriber.payloads("plant/scope/status");
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(JsonField(status.front(), "state"), "online");
    EXPECT_NE(JsonField(status.front(), "version"), "");
    EXPECT_EQ(JsonField(status.front(), "link"), "TCP/IP " + sim.tcp().toStdString());
    Subscriber late;
    ASSERT_TRUE(late.start(broker.port(), "plant/scope"));
    ASSERT_TRUE(Subscriber::waitFor([&] { return !late.payloads("plant/scope/status").empty(); }, 5.0));
    const Received kept = late.messages().front();
    EXPECT_TRUE(kept.retained);
    EXPECT_EQ(JsonField(kept.payload, "state"), "offline");
}

TEST_F(MqttCtlTest, AKilledProgramLeavesItsLastWillOfflineAsTheRetainedStatus) {
    ASSERT_TRUE(broker.start(dirPath(), {}));
    ASSERT_TRUE(subscriber.start(broker.port(), "plant"));
    QProcess program;
    program.start(QStringLiteral(QVEX_CTL_BIN), tcp(live(10000000, path("long.csv"), broker.url("plant"))));
    ASSERT_TRUE(Subscriber::waitFor([&] { return subscriber.payloads("plant/live").size() >= 20; }, 20.0))
        << program.readAllStandardError().toStdString();
    ASSERT_EQ(JsonField(subscriber.payloads("plant/status").back(), "state"), "online");
    program.kill();
    program.waitForFinished(5000);

    ASSERT_TRUE(Subscriber::waitFor(
        [&] {
            const auto s = subscriber.payloads("plant/status");
            return JsonField(s.back(), "state") == "offline";
        },
        5.0))
        << "the broker publishes the will when the connection breaks";
    Subscriber late;
    ASSERT_TRUE(late.start(broker.port(), "plant"));
    ASSERT_TRUE(Subscriber::waitFor([&] { return !late.payloads("plant/status").empty(); }, 5.0));
    EXPECT_TRUE(late.messages().front().retained);
    EXPECT_EQ(JsonField(late.payloads("plant/status").front(), "state"), "offline");
}

TEST_F(MqttCtlTest, ARefusedPasswordSaysSoOnceWhileTheMeasuringGoesOn) {
    const QString passwords = path("passwords");
    ASSERT_TRUE(Exec("mosquitto_passwd", {"-c", "-b", passwords, "plant", "right horse"}));
    Broker::Options options;
    options.passwordFile = passwords;
    ASSERT_TRUE(broker.start(dirPath(), options));
    ASSERT_TRUE(subscriber.start(broker.port(), "plant", false, nullptr, "plant", "right horse"));
    Spit(path("wrong"), "battery staple\n");
    Spit(path("right"), "right horse\n");

    const CtlResult refused =
        ctl(live(30, path("a.csv"), broker.url("plant"), {"--mqtt-user", "plant", "--mqtt-password-file", path("wrong")}));
    EXPECT_EQ(refused.code, 1) << Describe(refused);
    int said = 0;
    for (const std::string &line : LinesOf(refused.err)) said += line.find("refused the login") != std::string::npos;
    EXPECT_EQ(said, 1) << refused.err;
    EXPECT_NE(refused.err.find("30 waiting in"), std::string::npos) << refused.err;
    EXPECT_EQ(rows(Slurp(path("a.csv"))).size(), 30u) << "the broker's refusal never stops the measuring";
    EXPECT_TRUE(subscriber.payloads("plant/live").empty());

    // The rows the refused run kept go out first when the login is right.

    // The password from the environment; never from the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QVEX_MQTT_PASSWORD", "right horse");
    const CtlResult fromEnv = RunCtl(tcp(live(30, path("b.csv"), broker.url("plant"), {"--mqtt-user", "plant"})),
                                     60000, env);
    EXPECT_EQ(fromEnv.code, 0) << Describe(fromEnv);
    EXPECT_TRUE(Subscriber::waitFor([&] { return subscriber.payloads("plant/live").size() == 60; }, 5.0));
    const auto kept = rows(Slurp(path("a.csv")));
    ASSERT_EQ(subscriber.payloads("plant/live").size(), 60u);
    for (std::size_t i = 0; i < 30; ++i)
        EXPECT_EQ(JsonField(subscriber.payloads("plant/live")[i], "time").substr(0, 8), kept[i][1]);
    const CtlResult onTheLine = ctl(live(3, path("c.csv"), broker.url("plant"), {"--mqtt-password", "right horse"}));
    EXPECT_EQ(onTheLine.code, 2) << Describe(onTheLine);
}

TEST_F(MqttCtlTest, TlsTrustsTheBrokerOnlyWithItsOwnCertificateAuthority) {
    TestCa ca, stranger;
    ASSERT_TRUE(ca.make(dirPath(), "ca"));
    ASSERT_TRUE(stranger.make(dirPath(), "stranger"));
    Broker::Options options;
    options.tls = &ca;
    ASSERT_TRUE(broker.start(dirPath(), options));
    ASSERT_TRUE(subscriber.start(broker.port(), "plant", false, &ca));

    const CtlResult trusted = ctl(live(20, path("a.csv"), broker.url("plant", "mqtts"),
                                      {"--mqtt-cafile", ca.caCert}));
    EXPECT_EQ(trusted.code, 0) << Describe(trusted);
    EXPECT_TRUE(Subscriber::waitFor([&] { return subscriber.payloads("plant/live").size() == 20; }, 5.0));

    // A certificate the given authority did not sign: nothing goes out.
    const std::size_t before = subscriber.messages().size();
    const CtlResult untrusted = ctl(live(5, path("b.csv"), broker.url("plant", "mqtts"),
                                        {"--mqtt-cafile", stranger.caCert}));
    EXPECT_EQ(untrusted.code, 1) << Describe(untrusted);
    EXPECT_NE(untrusted.err.find("MQTT: broker 127.0.0.1:"), std::string::npos) << untrusted.err;
    EXPECT_EQ(subscriber.messages().size(), before);
}

// Two controllers of an inventory publish under their own names: each
// PREFIX/NAME/live carries its controller's rows and each retained status
// its controller's link.
TEST_F(MqttCtlTest, EachControllerOfAnInventoryPublishesUnderItsOwnName) {
    SimProcess second;
    ASSERT_TRUE(second.start({}));
    ASSERT_TRUE(broker.start(dirPath(), {}));
    ASSERT_TRUE(subscriber.start(broker.port(), "line"));
    Spit(path("line.inv"), "[press]\ntcp = " + sim.tcp().toStdString() + "\n[oven]\ntcp = " +
                               second.tcp().toStdString() + "\n");
    const CtlResult r = RunCtl({"--inventory", path("line.inv"), "--out-dir", path("out"), "live", "--count", "25",
                                "--mqtt", QString::fromStdString(broker.url("line"))});
    ASSERT_EQ(r.code, 0) << Describe(r);
    const std::map<std::string, QString> links{{"press", sim.tcp()}, {"oven", second.tcp()}};
    for (const auto &[name, link] : links) {
        SCOPED_TRACE(name);
        const std::string topic = "line/" + name + "/live";
        ASSERT_TRUE(Subscriber::waitFor([&] { return subscriber.payloads(topic).size() >= 25; }, 10.0));
        const auto recorded = rows(Slurp(path("out") + "/" + QString::fromStdString(name) + ".csv"));
        const auto sent = subscriber.payloads(topic);
        ASSERT_EQ(sent.size(), recorded.size());
        for (std::size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(JsonField(sent[i], "RAW A"), recorded[i][4]) << "row " << i;
    }
    EXPECT_TRUE(subscriber.payloads("line/live").empty()) << "nothing on the shared topics";
    Subscriber late;
    ASSERT_TRUE(late.start(broker.port(), "line"));
    ASSERT_TRUE(Subscriber::waitFor([&] { return late.messages().size() >= 2; }, 5.0));
    for (const auto &[name, link] : links) {
        const auto kept = late.payloads("line/" + name + "/status");
        ASSERT_EQ(kept.size(), 1u) << name;
        EXPECT_EQ(JsonField(kept[0], "state"), "offline");
        EXPECT_EQ(JsonField(kept[0], "link"), "TCP/IP " + link.toStdString());
    }

    // A name that cannot be a topic level is refused before any controller runs.
    Spit(path("bad.inv"), "[press+1]\ntcp = " + sim.tcp().toStdString() + "\n");
    const CtlResult bad = RunCtl({"--inventory", path("bad.inv"), "--out-dir", path("out"), "live", "--count", "2",
                                  "--mqtt", QString::fromStdString(broker.url("line"))});
    EXPECT_EQ(bad.code, 2) << Describe(bad);
}

// The program ended and started again while the broker is away for 20 s at
// about 100 rows a second: the rows the first run kept go out at the second
// start, before its own, with their original times, within 2 s of the
// broker's return.
TEST_F(MqttCtlTest, RowsQueuedBeforeARestartDuringAnOutageArriveInOrderWhenTheBrokerIsBack) {
    SimProcess paced;
    ASSERT_TRUE(paced.start({"--delay", "5"}));
    Broker::Options options;
    options.persistence = true;
    ASSERT_TRUE(broker.start(dirPath(), options));
    ASSERT_TRUE(subscriber.start(broker.port(), "plant", true));
    auto args = [&](int count, const char *out) {
        return QStringList{"--quiet", "--tcp", paced.tcp()} + live(count, path(out), broker.url("plant"));
    };
    using Clock = std::chrono::steady_clock;
    QProcess first;
    first.start(QStringLiteral(QVEX_CTL_BIN), args(1000000, "first.csv"));
    ASSERT_TRUE(Subscriber::waitFor([&] { return subscriber.payloads("plant/live").size() >= 100; }, 20.0));
    broker.stop();
    const Clock::time_point away = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5)); // rows the first run queues
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(15000));
    const std::string said = first.readAllStandardError().toStdString();
    EXPECT_NE(said.find("for the next start"), std::string::npos) << said;

    QProcess second;
    second.start(QStringLiteral(QVEX_CTL_BIN), args(2000, "second.csv"));
    std::this_thread::sleep_until(away + std::chrono::seconds(20));
    // From the broker's start, so the time it takes to listen counts too.
    const Clock::time_point back = Clock::now();
    ASSERT_TRUE(broker.restart());
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    // Both runs' rows in their order; a row seen again is a QoS 1 repetition.
    std::vector<std::pair<std::string, std::string>> expected;
    for (const char *file : {"first.csv", "second.csv"})
        for (const auto &row : rows(Slurp(path(file)))) expected.emplace_back(row[0], row[1]);
    ASSERT_TRUE(Subscriber::waitFor(
        [&] { return subscriber.payloads("plant/live").size() >= expected.size(); }, 20.0));
    std::vector<std::pair<std::string, std::string>> arrived;
    std::set<std::pair<std::string, std::string>> seen;
    std::optional<Clock::time_point> firstAfter;
    for (const Received &m : subscriber.messages()) {
        if (m.topic != "plant/live") continue;
        if (m.at > back && !firstAfter) firstAfter = m.at;
        const std::pair<std::string, std::string> key{JsonField(m.payload, "index"),
                                                      JsonField(m.payload, "time").substr(0, 8)};
        if (seen.insert(key).second) arrived.push_back(key);
    }
    EXPECT_EQ(arrived, expected) << expected.size() << " rows recorded, " << arrived.size() << " arrived";
    ASSERT_TRUE(firstAfter.has_value());
    const double delay = std::chrono::duration<double>(*firstAfter - back).count();
    std::printf("%zu rows over a restart, first message %.2f s after the broker's return\n", expected.size(), delay);
    EXPECT_LE(delay, 2.0);
}

// An access list that forbids the prefix: MQTT 5 hears each refusal, which
// is said once and counted with what was not delivered.
TEST_F(MqttCtlTest, MessagesTheBrokerRefusesAreSaidOnceAndCounted) {
    Broker::Options options;
    options.acl = "topic read plant/#\n";
    ASSERT_TRUE(broker.start(dirPath(), options));
    const CtlResult r = ctl(live(20, path("a.csv"), broker.url("plant")));
    EXPECT_EQ(r.code, 1) << Describe(r);
    int said = 0;
    for (const std::string &line : LinesOf(r.err)) said += line.find("refused a message on plant/live") != std::string::npos;
    EXPECT_EQ(said, 1) << r.err;
    EXPECT_NE(r.err.find("20 not delivered"), std::string::npos) << r.err;
}

TEST_F(MqttCtlTest, TlsFailuresSayWhichAndABadCaFileIsRefusedBeforeTheLinkOpens) {
    TestCa ca, stranger, elsewhere;
    ASSERT_TRUE(ca.make(dirPath(), "ca"));
    ASSERT_TRUE(stranger.make(dirPath(), "stranger"));
    ASSERT_TRUE(elsewhere.make(dirPath(), "elsewhere", "DNS:broker.elsewhere.example"));
    Broker::Options options;
    options.tls = &elsewhere;
    ASSERT_TRUE(broker.start(dirPath(), options));
    const std::string tls = broker.url("plant", "mqtts");
    struct Case {
        QStringList extra;
        const char *said;
    };
    const Case cases[] = {
        {{"--mqtt-cafile", stranger.caCert}, "not from the CA file's authority"},
        {{"--mqtt-cafile", elsewhere.caCert}, "for another host name"},
        {{}, "from no authority this system trusts"},
    };
    for (const Case &c : cases) {
        const CtlResult r = ctl(live(3, path("a.csv"), tls, c.extra));
        EXPECT_EQ(r.code, 1) << Describe(r);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    Broker plain;
    ASSERT_TRUE(QDir().mkpath(dirPath() + "/plain"));
    ASSERT_TRUE(plain.start(dirPath() + "/plain", {}));
    const CtlResult noTls =
        ctl(live(3, path("b.csv"), plain.url("plant", "mqtts"), {"--mqtt-cafile", ca.caCert}));
    EXPECT_EQ(noTls.code, 1) << Describe(noTls);
    EXPECT_NE(noTls.err.find("does this port speak TLS"), std::string::npos) << noTls.err;

    // A folder or a file without a certificate: a usage error, the link never opened.
    Spit(path("not-a-cert.pem"), "hello\n");
    for (const QString &bad : {dirPath(), path("not-a-cert.pem")}) {
        const CtlResult r = RunCtl({"--quiet", "--tcp", "127.0.0.1:1", "live", "--count", "1", "--out", path("c.csv"),
                                    "--mqtt", QString::fromStdString(tls), "--mqtt-cafile", bad});
        EXPECT_EQ(r.code, 2) << Describe(r);
        EXPECT_NE(r.err.find("--mqtt-cafile"), std::string::npos) << r.err;
    }
}

TEST_F(MqttCtlTest, CredentialsInTheUrlAreRefusedWithoutBeingRepeated) {
    const CtlResult inUrl = ctl(live(1, path("a.csv"), "mqtt://plant:s3cret@127.0.0.1:1883/plant"));
    EXPECT_EQ(inUrl.code, 2) << Describe(inUrl);
    EXPECT_EQ(inUrl.err.find("s3cret"), std::string::npos) << inUrl.err;
    EXPECT_NE(inUrl.err.find("--mqtt-user"), std::string::npos) << inUrl.err;
    Spit(path("pw"), "s3cret\n");
    const CtlResult noUser =
        ctl(live(1, path("a.csv"), "mqtt://127.0.0.1:1883/plant", {"--mqtt-password-file", path("pw")}));
    EXPECT_EQ(noUser.code, 2) << Describe(noUser);
}

// A broker of the 3.1.1 kind, just enough of one: it refuses an MQTT 5
// login as such a broker does (return code 1, then closes) and takes 3.1.1,
// confirming every QoS 1 message. What it received is kept.
class OlderBroker {
  public:
    OlderBroker() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(listener_, reinterpret_cast<sockaddr *>(&addr), len);
        ::listen(listener_, 4);
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~OlderBroker() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    quint16 port() const { return port_; }
    std::vector<int> levels() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return levels_;
    }
    std::vector<std::string> topics() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return topics_;
    }

  private:
    static bool readAll(int fd, unsigned char *to, std::size_t n) {
        for (std::size_t got = 0; got < n;) {
            const ssize_t r = ::read(fd, to + got, n - got);
            if (r <= 0) return false;
            got += std::size_t(r);
        }
        return true;
    }
    // One packet: its first byte and its body.
    static bool packet(int fd, unsigned char *type, std::vector<unsigned char> *body) {
        if (!readAll(fd, type, 1)) return false;
        std::size_t length = 0;
        for (int shift = 0;; shift += 7) {
            unsigned char b = 0;
            if (!readAll(fd, &b, 1)) return false;
            length |= std::size_t(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        body->resize(length);
        return length == 0 || readAll(fd, body->data(), length);
    }
    void serve() {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            unsigned char type = 0;
            std::vector<unsigned char> body;
            if (packet(fd, &type, &body) && (type >> 4) == 1 && body.size() > 6) {
                const int level = body[6];
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    levels_.push_back(level);
                }
                const unsigned char connack[] = {0x20, 0x02, 0x00, static_cast<unsigned char>(level == 4 ? 0 : 1)};
                [[maybe_unused]] ssize_t n = ::write(fd, connack, sizeof connack);
                while (level == 4 && packet(fd, &type, &body)) {
                    if ((type >> 4) == 14) break; // DISCONNECT
                    if ((type >> 4) == 12) n = ::write(fd, "\xD0\x00", 2); // PINGRESP
                    if ((type >> 4) != 3) continue;
                    const std::size_t topicLength = std::size_t(body[0]) << 8 | body[1];
                    std::lock_guard<std::mutex> lock(mutex_);
                    topics_.emplace_back(reinterpret_cast<const char *>(&body[2]), topicLength);
                    if ((type >> 1) & 3) {
                        const unsigned char puback[] = {0x40, 0x02, body[2 + topicLength], body[3 + topicLength]};
                        n = ::write(fd, puback, sizeof puback);
                    }
                }
            }
            ::close(fd);
        }
    }
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<int> levels_;
    std::vector<std::string> topics_;
};

TEST_F(MqttCtlTest, ABrokerThatOnlySpeaks311IsAskedAgainIn311AndTakesEveryRow) {
    OlderBroker older;
    const CtlResult r = ctl(live(10, path("a.csv"), "mqtt://127.0.0.1:" + std::to_string(older.port()) + "/old"));
    EXPECT_EQ(r.code, 0) << Describe(r);
    ASSERT_GE(older.levels().size(), 2u);
    EXPECT_EQ(older.levels()[0], 5) << "MQTT 5 first";
    EXPECT_EQ(older.levels()[1], 4) << "then 3.1.1 at once";
    const auto topics = older.topics();
    EXPECT_EQ(std::count(topics.begin(), topics.end(), "old/live"), 10);
}

} // namespace
