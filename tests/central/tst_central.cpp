// Central report archive against a real PostgreSQL server of the test's own.
#include "PgServer.h"
#include "central/CentralSettings.h"
#include "central/Outbox.h"
#include "central/PlantSearch.h"
#include "central/Sender.h"
#include "central/Sync.h"
#include "store/Columns.h"
#include "store/QueryText.h"
#include "store/Recordset.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace marking;
using namespace marking::central;

Q_DECLARE_METATYPE(marking::central::SearchCriteria)

namespace {

const QString kPassword = QStringLiteral("station-pw");

// The WorkReport columns a save writes, in its order.
const QString kReportColumns[] = {store::col::R_Date,          store::col::R_WorkTeam,
                                  store::col::R_MarkingMethod, store::col::R_Data,
                                  store::col::R_Length,        store::col::R_WorkVolume};

// A station's program directory with its own Report.mdb.
struct Station {
    explicit Station(Settings s)
        : settings(std::move(s)) {
        ok = store::CreateDatabaseFile(QDir(dir.path()).filePath(QStringLiteral("Report.mdb")),
                                       store::DatabaseFile::Report)
                 .ok() &&
             conn.Open(dir.path(), store::DatabaseFile::Report).ok();
    }
    QString path() const { return dir.path(); }

    // Finished works as the work save records them: the WorkReport row and,
    // in the same transaction, its outbox row. Data "<tag><n>".
    bool Save(int count, const QString& tag, QDate day = QDate::currentDate(), int team = 0) {
        store::Transaction tx(conn);
        store::Recordset rs;
        if (!rs.Open(store::QueryText::AllByKey(store::Table::WorkReport), conn).ok())
            return false;
        for (int i = 1; i <= count; ++i) {
            const QVariantList values{day.toString(Qt::ISODate), team, QStringLiteral("단마킹"),
                                      tag + QString::number(i),  6000, i};
            rs.AddNew();
            for (int c = 0; c < values.size(); ++c)
                rs.SetField(kReportColumns[c], values[c]);
            if (!rs.Update().ok() ||
                !AppendOutbox(conn, rs.Field(store::col::R_ID).toLongLong(), settings).ok())
                return false;
        }
        return tx.Commit().ok();
    }
    int Outbox() {
        const auto n = CountOutbox(conn);
        return n ? n.value() : -1;
    }
    // A connection of the test's own to Report.mdb, to look at and alter the
    // file behind the store's back.
    QSqlDatabase Raw() {
        static int stations = 0;
        if (rawName.isEmpty())
            rawName = QStringLiteral("raw-%1").arg(++stations);
        const QString& name = rawName;
        if (QSqlDatabase::contains(name))
            return QSqlDatabase::database(name);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.filePath(QStringLiteral("Report.mdb")));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        db.open();
        return db;
    }
    // "R_ID:R_Data" of every local row, in key order.
    QStringList Local() {
        QStringList out;
        QSqlQuery q(Raw());
        q.exec(QStringLiteral("SELECT R_ID, R_Data FROM WorkReport ORDER BY R_ID"));
        while (q.next())
            out << q.value(0).toString() + u':' + q.value(1).toString();
        return out;
    }

    ~Station() {
        if (!rawName.isEmpty())
            QSqlDatabase::removeDatabase(rawName);
    }

    Settings settings;
    QTemporaryDir dir;
    store::Connection conn;
    QString rawName;
    bool ok = false;
};

} // namespace

class TestCentral : public QObject {
    Q_OBJECT

    PgServer server_;
    QTemporaryDir home_;

    Settings station(const QString& id, const QString& password = kPassword) const {
        return {server_.Url(QStringLiteral("station"), password, QStringLiteral("plant")), id};
    }
    // "R_ID:R_Data" of one station's central rows, in key order.
    QStringList central(const QString& stationId) {
        const QVariant v = server_.Scalar(
            QStringLiteral("SELECT coalesce(string_agg(R_ID || ':' || R_Data, ',' ORDER BY R_ID), "
                           "'') FROM WorkReport WHERE R_StationId = '%1'")
                .arg(stationId),
            QStringLiteral("plant"));
        return v.toString().isEmpty() ? QStringList() : v.toString().split(u',');
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", home_.path().toLocal8Bit());
        qputenv("PGPASSFILE", QDir(home_.path()).filePath(QStringLiteral("none")).toLocal8Bit());
        QVERIFY2(server_.Start(), qPrintable(server_.Error()));
        QVERIFY2(
            server_.Exec(QStringLiteral("CREATE ROLE station LOGIN PASSWORD '%1'").arg(kPassword)),
            qPrintable(server_.Error()));
        QVERIFY(server_.Exec(QStringLiteral("CREATE DATABASE plant OWNER station")));
    }
    void init() {
        QVERIFY2(server_.Start(), qPrintable(server_.Error()));
        QVERIFY(server_.Exec(QStringLiteral("DROP TABLE IF EXISTS WorkReport"),
                             QStringLiteral("plant")));
    }
    void cleanupTestCase() { QVERIFY(server_.Stop()); }

    void url_parsed() {
        const struct {
            const char* url;
            const char* display; // empty: refused
            const char* password;
        } cases[] = {
            {"postgresql://ops:s%40cret@db.plant:6543/reports", "ops@db.plant:6543/reports",
             "s@cret"},
            {"postgres://ops@10.0.0.5/reports", "ops@10.0.0.5:5432/reports", ""},
            {"postgresql://ops@h/db?sslmode=require", "ops@h:5432/db", ""},
            {"mysql://ops:topsecret@h/db", "", ""},
            {"postgresql://h:5432/db", "", ""},
            {"postgresql://ops:topsecret@h:5432/", "", ""},
            {"postgresql://ops@h/db?host=x", "", ""},
        };
        for (const auto& c : cases) {
            QString error;
            const auto a = ParseUrl(QString::fromLatin1(c.url), &error);
            QVERIFY2(a.has_value() == (*c.display != 0), c.url);
            if (a) {
                QCOMPARE(a->Display(), QString::fromLatin1(c.display));
                QCOMPARE(a->password, QString::fromLatin1(c.password));
            } else {
                QVERIFY(error.startsWith(QStringLiteral("중앙 보고 Url")));
                QVERIFY(!error.contains(QStringLiteral("topsecret")));
            }
        }
    }

    void settings_readFromTheStore() {
        QCOMPARE(ReadSettings().Enabled(), false);
        {
            QSettings s(QStringLiteral("Marking Program"), QStringLiteral("Marking Program"));
            s.setValue(QStringLiteral("CentralReport/Url"), station({}).url);
        }
        QCOMPARE(ReadSettings().url, station({}).url);
        QCOMPARE(ReadSettings().stationId, DefaultStationId());
        QVERIFY(!DefaultStationId().isEmpty());
        QSettings(QStringLiteral("Marking Program"), QStringLiteral("Marking Program"))
            .setValue(QStringLiteral("CentralReport/StationId"), QStringLiteral(" LINE-7 "));
        QCOMPARE(ReadSettings().stationId, QStringLiteral("LINE-7"));
        QSettings(QStringLiteral("Marking Program"), QStringLiteral("Marking Program")).clear();
    }

    void outbox_offWritesNothing_onCommitsWithTheSave() {
        Station off(Settings{});
        QVERIFY(off.ok && off.Save(2, QStringLiteral("W")));
        QSqlQuery q(off.Raw());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2); // WorkReport and its key sequence only
        QCOMPARE(off.Outbox(), 0);

        Station on(station(QStringLiteral("LINE-1")));
        QVERIFY(on.ok && on.Save(2, QStringLiteral("W")));
        QCOMPARE(on.Outbox(), 2);
        { // a save that fails takes its outbox rows with it
            store::Transaction save(on.conn);
            QVERIFY(on.Save(1, QStringLiteral("X")));
            QVERIFY(!AppendOutbox(on.conn, 999, on.settings).ok()); // no such row
        }
        QCOMPARE(on.Outbox(), 2);
        QCOMPARE(on.Local().size(), 2);
    }

    void sync_deliversInOrderInBatches_andNeverTwice() {
        Station s(station(QStringLiteral("LINE-1")));
        QVERIFY(s.ok && s.Save(1200, QStringLiteral("O'\\W")));
        // A row without a marking method (method 3 writes none).
        QSqlQuery(s.Raw()).exec(
            QStringLiteral("UPDATE WorkReport SET R_MarkingMethod = NULL WHERE R_ID = 3"));
        QSqlQuery(s.Raw()).exec(
            QStringLiteral("UPDATE CentralOutbox SET O_MarkingMethod = NULL WHERE O_RId = 3"));
        QList<QPair<int, int>> progress;
        SyncOptions o;
        o.batchSize = 500;
        o.progress = [&](int sent, int pending) { progress << qMakePair(sent, pending); };
        const SyncResult r = SyncOnce(s.settings, s.path(), o);
        QVERIFY2(r.ok, qPrintable(r.reason));
        QCOMPARE(r.sent, 1200);
        QCOMPARE(r.pending, 0);
        QCOMPARE(progress, (QList<QPair<int, int>>{{500, 700}, {1000, 200}, {1200, 0}}));
        QCOMPARE(central(QStringLiteral("LINE-1")), s.Local());
        QCOMPARE(s.Outbox(), 0);

        // The confirmation was lost: the same rows wait again and arrive once.
        QVERIFY(AppendOutbox(s.conn, 3, s.settings).ok() &&
                AppendOutbox(s.conn, 4, s.settings).ok());
        const SyncResult again = SyncOnce(s.settings, s.path());
        QVERIFY2(again.ok, qPrintable(again.reason));
        QCOMPARE(again.sent, 2);
        QCOMPARE(
            server_
                .Scalar(QStringLiteral("SELECT count(*) FROM WorkReport"), QStringLiteral("plant"))
                .toInt(),
            1200);
        QCOMPARE(s.Outbox(), 0);
    }

    void twoStations_pushConcurrently() {
        Station a(station(QStringLiteral("LINE-1")));
        Station b(station(QStringLiteral("LINE-2")));
        QVERIFY(a.ok && b.ok && a.Save(800, QStringLiteral("A")) &&
                b.Save(800, QStringLiteral("B")));
        Sender sa(a.settings, a.path());
        Sender sb(b.settings, b.path());
        sa.Kick();
        sb.Kick();
        QTRY_COMPARE_WITH_TIMEOUT(sa.State()->State(), Delivery::Delivered, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(sb.State()->State(), Delivery::Delivered, 60000);
        QCOMPARE(central(QStringLiteral("LINE-1")), a.Local());
        QCOMPARE(central(QStringLiteral("LINE-2")), b.Local());
        QCOMPARE(a.Outbox() + b.Outbox(), 0);
    }

    void serverStoppedMidSync_nothingLostNothingDoubled() {
        Station s(station(QStringLiteral("LINE-1")));
        QVERIFY(s.ok && s.Save(1500, QStringLiteral("W")));
        SyncOptions o;
        o.batchSize = 300;
        o.progress = [this](int sent, int) {
            if (sent == 300)
                QVERIFY(server_.Stop(true));
        };
        const SyncResult r = SyncOnce(s.settings, s.path(), o);
        QVERIFY(!r.ok);
        QVERIFY2(r.reason.contains(QStringLiteral("중앙 서버")), qPrintable(r.reason));
        QCOMPARE(r.sent, 300);
        QCOMPARE(r.pending, 1200);
        QVERIFY(server_.Start());
        QCOMPARE(central(QStringLiteral("LINE-1")), s.Local().mid(0, 300)); // in order
        const SyncResult after = SyncOnce(s.settings, s.path());
        QVERIFY2(after.ok, qPrintable(after.reason));
        QCOMPARE(after.sent, 1200);
        QCOMPARE(central(QStringLiteral("LINE-1")), s.Local());
    }

    void unreachableServer_saveCompletes_senderFails() {
        const int port = PgServer::FreePort();
        Station s(
            {QStringLiteral("postgresql://station:%1@127.0.0.1:%2/plant").arg(kPassword).arg(port),
             QStringLiteral("LINE-1")});
        QVERIFY(s.ok && s.Save(1, QStringLiteral("W")));
        QCOMPARE(s.Outbox(), 1);
        Sender sender(s.settings, s.path());
        sender.Kick();
        QTRY_COMPARE_WITH_TIMEOUT(sender.State()->State(), Delivery::Failing, 20000);
        QCOMPARE(sender.State()->Waiting(), 1);
        QCOMPARE(sender.State()->Text(), QStringLiteral("중앙 전송 실패 (대기 1건)"));
        const QString reason = sender.State()->Reason();
        QVERIFY2(reason.contains(
                     QStringLiteral("연결할 수 없습니다 (station@127.0.0.1:%1/plant)").arg(port)),
                 qPrintable(reason));
        QVERIFY(!reason.contains(kPassword));
        QVERIFY(sender.State()->ToolTip().contains(reason));
        QCOMPARE(s.Outbox(), 1);
    }

    void login_data() {
        QTest::addColumn<QString>("password"); // in the Url
        QTest::addColumn<QString>("passFile"); // content of $PGPASSFILE
        QTest::addColumn<bool>("delivered");
        QTest::newRow("wrong password: refused") << "wrong-pw"
                                                 << "" << false;
        QTest::newRow("no password anywhere: refused") << ""
                                                       << "" << false;
        QTest::newRow("password file") << ""
                                       << "127.0.0.1:*:plant:station:" + kPassword << true;
    }
    void login() {
        QFETCH(QString, password);
        QFETCH(QString, passFile);
        QFETCH(bool, delivered);
        const QString file = QDir(home_.path()).filePath(QStringLiteral("pgpass"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(passFile.toUtf8() + '\n');
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", file.toLocal8Bit());
        Station s(station(QStringLiteral("LINE-1"), password));
        QVERIFY(s.ok && s.Save(3, QStringLiteral("W")));
        const SyncResult r = SyncOnce(s.settings, s.path());
        qputenv("PGPASSFILE", QDir(home_.path()).filePath(QStringLiteral("none")).toLocal8Bit());
        QCOMPARE(r.ok, delivered);
        QCOMPARE(r.pending, delivered ? 0 : 3);
        if (!delivered) {
            QVERIFY2(r.reason.contains(QStringLiteral("로그인을 거부했습니다 (station@127.0.0.1")),
                     qPrintable(r.reason));
            QVERIFY(password.isEmpty() || !r.reason.contains(password));
        }
    }

    void droppedTable_recreatedAndWaitingRowsDelivered() {
        Station s(station(QStringLiteral("LINE-1")));
        QVERIFY(s.ok && s.Save(10, QStringLiteral("W")));
        SyncOptions o;
        o.batchSize = 4;
        o.progress = [this](int sent, int) {
            if (sent == 4)
                QVERIFY(
                    server_.Exec(QStringLiteral("DROP TABLE WorkReport"), QStringLiteral("plant")));
        };
        const SyncResult r = SyncOnce(s.settings, s.path(), o);
        QVERIFY2(r.ok, qPrintable(r.reason));
        QCOMPARE(r.sent, 10);
        QCOMPARE(central(QStringLiteral("LINE-1")), s.Local().mid(4));
        QVERIFY(server_
                    .Scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = "
                                           "'workreport_date_team'"),
                            QStringLiteral("plant"))
                    .toInt() == 1);
    }

    void duplicateStationIds_firstConflictReported_nothingReplaced() {
        Station a(station(QStringLiteral("LINE-1")));
        QVERIFY(a.ok && a.Save(3, QStringLiteral("A")));
        QVERIFY(SyncOnce(a.settings, a.path()).ok);
        // The other station has rows 1..4; its outbox holds 4 (new) and then 2.
        Station b(Settings{});
        QVERIFY(b.ok && b.Save(4, QStringLiteral("B")));
        b.settings = station(QStringLiteral("LINE-1"));
        QVERIFY(AppendOutbox(b.conn, 4, b.settings).ok() &&
                AppendOutbox(b.conn, 2, b.settings).ok());
        for (int round = 0; round < 2; ++round) {
            const SyncResult r = SyncOnce(b.settings, b.path());
            QVERIFY(!r.ok);
            QVERIFY2(r.reason.contains(QStringLiteral("'LINE-1'의 작업 기록 R_ID 2")),
                     qPrintable(r.reason));
            QCOMPARE(r.sent, round == 0 ? 1 : 0);
            QCOMPARE(r.pending, 1);
        }
        QCOMPARE(central(QStringLiteral("LINE-1")), (QStringList{"1:A1", "2:A2", "3:A3", "4:B4"}));
    }

    void plantSearch_criteria_data() {
        QTest::addColumn<SearchCriteria>("criteria");
        QTest::addColumn<QStringList>("rows"); // station/data in the order returned
        QTest::newRow("today, team A") << SearchCriteria::Today(0) << QStringList{"S1/t", "S2/t"};
        QTest::newRow("March, team A") << SearchCriteria::Range({2024, 3, 1}, {2024, 3, 31}, 0)
                                       << QStringList{"S1/a", "S2/d", "S2/e"};
        QTest::newRow("March, team B")
            << SearchCriteria::Range({2024, 3, 1}, {2024, 3, 31}, 1) << QStringList{"S1/b"};
        QTest::newRow("one day range, team A")
            << SearchCriteria::Range({2024, 3, 15}, {2024, 3, 15}, 0) << QStringList{"S2/d"};
        QTest::newRow("all records")
            << SearchCriteria::AllRecords()
            << QStringList{"S1/a", "S1/b", "S2/d", "S2/e", "S1/c", "S1/t", "S2/t", "S2/u"};
    }
    void plantSearch_criteria() {
        QFETCH(SearchCriteria, criteria);
        QFETCH(QStringList, rows);
        Station s1(station(QStringLiteral("S1")));
        Station s2(station(QStringLiteral("S2")));
        const QDate today = QDate::currentDate();
        QVERIFY(s1.Save(1, QStringLiteral("a"), {2024, 3, 1}, 0) &&
                s1.Save(1, QStringLiteral("b"), {2024, 3, 15}, 1) &&
                s1.Save(1, QStringLiteral("c"), {2024, 4, 1}, 0) &&
                s1.Save(1, QStringLiteral("t"), today, 0));
        QVERIFY(s2.Save(1, QStringLiteral("d"), {2024, 3, 15}, 0) &&
                s2.Save(1, QStringLiteral("e"), {2024, 3, 31}, 0) &&
                s2.Save(1, QStringLiteral("t"), today, 0) &&
                s2.Save(1, QStringLiteral("u"), today, 1));
        QVERIFY(SyncOnce(s1.settings, s1.path()).ok && SyncOnce(s2.settings, s2.path()).ok);

        const PlantSearchResult r = SearchPlant(s1.settings, criteria);
        QVERIFY2(r.ok, qPrintable(r.reason));
        QStringList got;
        for (const PlantRow& row : r.rows)
            got << row.Field(QStringLiteral("R_StationId")).toString() + u'/' +
                       row.Field(QStringLiteral("r_data")).toString().chopped(1);
        QCOMPARE(got, rows);
        const PlantRow& first = r.rows.first();
        QCOMPARE(first.date.metaType().id(), QMetaType::QString); // as a local R_Date
        QCOMPARE(QDate::fromString(first.date.toString(), Qt::ISODate).isValid(), true);
        QCOMPARE(first.markingMethod.toString() + first.length.toString(), "단마킹6000");
    }

    void plantSearch_serverDown_reasonAndNoRows() {
        Settings s = station(QStringLiteral("S1"));
        s.url =
            s.url.replace(QString::number(server_.Port()), QString::number(PgServer::FreePort()));
        bool called = false;
        PlantSearchResult got;
        SearchPlantAsync(s, SearchCriteria::AllRecords(), this, [&](const PlantSearchResult& r) {
            called = true;
            got = r;
        });
        QTRY_VERIFY_WITH_TIMEOUT(called, 20000);
        QVERIFY(!got.ok);
        QVERIFY(got.reason.contains(QStringLiteral("연결할 수 없습니다")));
        QVERIFY(got.rows.isEmpty());
    }

    void cli_reportSync_printsSentAndPending() {
        Station s(station(QStringLiteral("LINE-9")));
        QVERIFY(s.ok && s.Save(5, QStringLiteral("W")));
        const auto markingctl = [&](const QString& url) {
            QProcess p;
            p.start(QDir(qEnvironmentVariable("MARKING_PROGRAM_DIR")).filePath("markingctl"),
                    {"report", "sync", s.path(), "--central", url});
            p.waitForFinished(30000);
            return qMakePair(p.exitCode(),
                             QJsonDocument::fromJson(p.readAllStandardOutput()).object());
        };
        const QString down =
            QString(s.settings.url)
                .replace(QString::number(server_.Port()), QString::number(PgServer::FreePort()));
        const auto failed = markingctl(down);
        QCOMPARE(failed.first, 1);
        QCOMPARE(failed.second.value("sent").toInt(), 0);
        QCOMPARE(failed.second.value("pending").toInt(), 5);
        QVERIFY(
            failed.second.value("error").toString().contains(QStringLiteral("연결할 수 없습니다")));
        const auto sent = markingctl(s.settings.url);
        QCOMPARE(sent.first, 0);
        QCOMPARE(sent.second, (QJsonObject{{"sent", 5}, {"pending", 0}}));
        QCOMPARE(central(QStringLiteral("LINE-9")).size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestCentral)
#include "tst_central.moc"
