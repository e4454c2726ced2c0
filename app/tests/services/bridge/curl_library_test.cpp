#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

#include <curl/curl.h>

#include <string>

#include "services/bridge/curl_library.h"
#include "services/bridge/http_transfer.h"
#include "support/patience.h"

// libcurl is opened at run time, once per process; one that can't be used fails every request
// with a sentence that says why.

namespace kesto {
namespace {

constexpr char childVariable[] = "KESTO_OLD_CURL_CHILD";

// In a process of its own, whose library path puts the old libcurl first: this one opened the
// installed libcurl already.
TEST(CurlLibrary, AnOldLibcurlOnAnotherTlsFailsEveryRequestSayingWhy) {
    const std::string expected = "this program needs libcurl " LIBCURL_VERSION
                                 " or later, built on OpenSSL, and the one installed is 7.74.0 "
                                 "with GnuTLS/3.7.1";
    if (qEnvironmentVariableIsSet(childVariable)) {
        const CurlOpening& opening = openCurl();
        EXPECT_EQ(opening.library, nullptr);
        EXPECT_EQ(opening.failure.toStdString(), expected);
        HttpTransfer transfer(TransferRequest::get(QUrl(QStringLiteral("https://127.0.0.1:9/"))));
        EXPECT_TRUE(transfer.isFinished());
        ASSERT_TRUE(transfer.failure());
        EXPECT_EQ(transfer.failure()->message().toStdString(), expected);
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childVariable, QStringLiteral("1"));
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(KESTO_OLD_CURL_DIR));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2")
             .arg(QLatin1StringView(test->test_suite_name()), QLatin1StringView(test->name()))});
    ASSERT_TRUE(child.waitForFinished(test::patienceMs));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
}  // namespace kesto
