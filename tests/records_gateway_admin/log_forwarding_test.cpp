// The gateway's log-forwarding settings as the service reports them (one nested record per
// destination, keys with destination prefixes), and the update requests of both families.
#include <string>

#include <gtest/gtest.h>

#include "tests/records_gateway_admin/fixture.hpp"
#include "tests/support/json.hpp"

#include "quorvane/records/log-forwarding/all.hpp"

namespace quorvane {
using namespace quorvane::testing;
namespace {

class LogForwardingAnswer : public ::testing::Test {
 protected:
  LogForwardingConfigPart part_ = Read<LogForwardingConfigPart>(ReadFixture("log_forwarding_config.json"));
};

TEST_F(LogForwardingAnswer, TopLevelValues) {
  EXPECT_EQ(part_.GetTargetLogType(), "splunk");
  EXPECT_EQ(part_.GetPullIntervalSec(), "10");
  EXPECT_TRUE(part_.GetJsonOutput());
  EXPECT_TRUE(part_.HasLoganEnable());
  EXPECT_FALSE(part_.GetLoganEnable());
  EXPECT_FALSE(part_.HasLoganUrl());  // null
  EXPECT_FALSE(part_.HasGoogleChronicleConfig());
  EXPECT_FALSE(part_.HasLogstashConfig());
  EXPECT_TRUE(part_.HasAzureAnalyticsConfig());  // an empty object is a set record
  EXPECT_FALSE(part_.GetAzureAnalyticsConfig().HasAzureWorkspaceId());
}

TEST_F(LogForwardingAnswer, DestinationsUnderTheirPrefixedKeys) {
  const SplunkLogForwardingConfig& splunk = part_.GetSplunkConfig();
  EXPECT_EQ(splunk.GetSplunkUrl(), "https://splunk.example.com:8088");
  EXPECT_EQ(splunk.GetSplunkSourcetype(), "_json");
  EXPECT_TRUE(splunk.GetSplunkEnableTls());
  EXPECT_EQ(splunk.GetSplunkTlsCertificate(),
            "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUQ==\n-----END CERTIFICATE-----\n");
  EXPECT_TRUE(part_.GetSyslogConfig().HasSyslogEnableTls());
  EXPECT_FALSE(part_.GetSyslogConfig().GetSyslogEnableTls());
  EXPECT_EQ(part_.GetSyslogConfig().GetSyslogTargetTag(), "quorvane");
  // AWS S3: two keys without the prefix.
  EXPECT_EQ(part_.GetAwsS3Config().GetBucketName(), "gateway-audit");
  EXPECT_EQ(part_.GetAwsS3Config().GetLogFolder(), "audit/");
  EXPECT_EQ(part_.GetAwsS3Config().GetAwsRoleArn(), "arn:aws:iam::123456789012:role/gw-logs");
  EXPECT_FALSE(part_.GetAwsS3Config().HasAwsAccessKey());
  EXPECT_TRUE(part_.GetAwsS3Config().HasAwsUseGatewayCloudIdentity());
  // Lists of the service's own making stay one text each.
  EXPECT_EQ(part_.GetElasticsearchConfig().GetElasticsearchNodes(), "https://es1:9200,https://es2:9200");
  EXPECT_EQ(part_.GetDatadogConfig().GetDatadogLogTags(), "env:prod,team:sec");
  EXPECT_EQ(part_.GetSumoLogicConfig().GetSumoLogicTags(), "prod,gateway");
  EXPECT_EQ(part_.GetLogzIoConfig().GetTargetLogzIoToken(), "logz-token");
}

TEST_F(LogForwardingAnswer, WrittenAgainCanonically) {
  EXPECT_EQ(Json(part_), ReadFixture("log_forwarding_config.canonical.json"));
  // And the canonical text reads back to the same record.
  EXPECT_EQ(Json(Read<LogForwardingConfigPart>(Json(part_))), Json(part_));
}

TEST(LogForwardingConfigPart, SetFieldsAreWrittenWhateverTheirValue) {
  LogForwardingConfigPart p;
  EXPECT_EQ(Json(p), "{}");
  p.SetPullIntervalSec("");
  p.SetJsonOutput(false);
  EXPECT_EQ(Json(p), R"({"json_output":false,"pull_interval_sec":""})");

  LogForwardingConfigPart q;
  q.SetSplunkConfig(SplunkLogForwardingConfig{});
  EXPECT_TRUE(q.HasSplunkConfig());
  EXPECT_EQ(Json(q), R"({"splunk_config":{}})");
}

TEST(LogForwardingConfigPart, HoldsItsOwnCopyOfANestedRecord) {
  SplunkLogForwardingConfig mine;
  mine.SetSplunkIndex("main");
  LogForwardingConfigPart p;
  p.SetSplunkConfig(mine);
  mine.SetSplunkIndex("other");
  mine.SetSplunkToken("t");
  EXPECT_EQ(Json(p), R"({"splunk_config":{"splunk_index":"main"}})");
}

TEST(LogForwardingConfigPart, AbsentNestedRecordsAnswerAsUnset) {
  LogForwardingConfigPart p;
  EXPECT_EQ(p.GetSyslogConfigOk().first, nullptr);
  EXPECT_FALSE(p.GetSyslogConfigOk().second);
  EXPECT_EQ(p.GetSyslogConfig().GetSyslogHost(), "");
  EXPECT_FALSE(p.GetJsonOutput());
  p.SetJsonOutput(false);
  EXPECT_FALSE(p.GetJsonOutput());
  EXPECT_TRUE(p.HasJsonOutput());
  ASSERT_NE(p.GetJsonOutputOk().first, nullptr);
}

struct ReadCase {
  const char* label;
  const char* json;
  bool ok;
  const char* written;  // when ok
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }
class LogForwardingReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LogForwardingReading, Reads) {
  LogForwardingConfigPart p;
  qv::Err err = FromJSON(std::string_view(GetParam().json), p);
  if (!GetParam().ok) {
    EXPECT_NE(err, nullptr) << "accepted " << GetParam().json;
    return;
  }
  ASSERT_EQ(err, nullptr) << qv::ErrorText(err);
  EXPECT_EQ(Json(p), GetParam().written);
}

const ReadCase kReadCases[] = {
    {"UnknownKeySkipped", R"({"target_log_type":"syslog","json_output":true,"new_destination":{"a":1}})", true,
     R"({"json_output":true,"target_log_type":"syslog"})"},
    {"KeyInOtherCase", R"({"Target_log_type":"splunk"})", true, R"({"target_log_type":"splunk"})"},
    {"NullLeavesUnset", R"({"json_output":null})", true, "{}"},
    {"EmptyDestination", R"({"aws_s3_config":{}})", true, R"({"aws_s3_config":{}})"},
    {"HtmlCharactersEscaped", R"({"logan_url":"https://l/?a=1&b=<2>"})", true,
     R"({"logan_url":"https://l/?a=1\u0026b=\u003c2\u003e"})"},
    {"PullIntervalAsNumber", R"({"pull_interval_sec":10})", false, ""},
    {"TagsAsList", R"({"datadog_config":{"datadog_log_tags":["a","b"]}})", false, ""},
    {"TlsFlagAsText", R"({"syslog_config":{"syslog_enable_tls":"true"}})", false, ""},
    // The request keys are not the read-back keys: dropped, not read into the destination.
    {"RequestKeysInsideADestination", R"({"splunk_config":{"source-type":"x","splunk-url":"u"}})", true,
     R"({"splunk_config":{}})"},
};
INSTANTIATE_TEST_SUITE_P(Cases, LogForwardingReading, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.label); });

// The update requests: the common fields interleaved with each destination's own, in byte order
// of their keys, and the spellings that differ from the read-back records.
TEST(LogForwardingUpdate, KeysOfTheDestinationsInByteOrder) {
  GatewayUpdateLogForwardingLogstash logstash;
  logstash.SetEnableTls(false);
  logstash.SetDns("logstash:5044");
  EXPECT_EQ(Json(logstash), R"({"dns":"logstash:5044","enable-tls":false})");

  GatewayUpdateLogForwardingSyslog syslog;
  syslog.SetTargetTag("t");
  syslog.SetNetwork("udp");
  syslog.SetHost("h");
  syslog.SetEnable("true");
  EXPECT_EQ(Json(syslog), R"({"enable":"true","host":"h","network":"udp","target-tag":"t"})");

  GatewayUpdateLogForwardingDatadog datadog;
  datadog.SetHost("datadoghq.com");
  datadog.SetApiKey("k");
  datadog.SetEnable("true");
  datadog.SetLogTags("a:b,c:d");
  EXPECT_EQ(Json(datadog), R"({"api-key":"k","enable":"true","host":"datadoghq.com","log-tags":"a:b,c:d"})");

  GwUpdateRemoteAccessSessionLogsSumologic sumo;
  sumo.SetEndpoint("https://e");
  sumo.SetEnable("false");
  sumo.SetSumologicTags("x,y");
  EXPECT_EQ(Json(sumo), R"({"enable":"false","endpoint":"https://e","sumologic-tags":"x,y"})");

  GatewayUpdateLogForwardingSplunk splunk;
  splunk.SetToken("access");
  splunk.SetSplunkToken("hec");
  splunk.SetSourceType("_json");
  EXPECT_EQ(Json(splunk), R"({"source-type":"_json","splunk-token":"hec","token":"access"})");

  GatewayUpdateLogForwardingElasticsearch es;
  es.SetUserName("u");
  es.SetPassword("p");
  es.SetEnable("true");
  EXPECT_EQ(Json(es), R"({"enable":"true","password":"p","user-name":"u"})");

  GatewayUpdateLogForwardingAwsS3 s3;
  s3.SetRegion("eu-west-1");
  s3.SetBucketName("b");
  EXPECT_EQ(Json(s3), R"({"bucket-name":"b","region":"eu-west-1"})");
}

TEST(LogForwardingUpdate, SetEmptyValuesAreSent) {
  GatewayUpdateLogForwardingStdout out;
  out.SetJson(false);
  out.SetEnable("");
  EXPECT_EQ(Json(out), R"({"enable":"","json":false})");
  GwUpdateRemoteAccessSessionLogsLogstash l;
  l.SetTlsCertificate("-----BEGIN CERTIFICATE-----\nAB\n-----END CERTIFICATE-----");
  EXPECT_EQ(Json(l), R"({"tls-certificate":"-----BEGIN CERTIFICATE-----\nAB\n-----END CERTIFICATE-----"})");
}

TEST(LogForwardingUpdate, OutputTellsFalseFromAbsent) {
  auto set = Read<GatewayUpdateLogForwardingOutput>(R"({"updated":false})");
  auto absent = Read<GatewayUpdateLogForwardingOutput>("{}");
  EXPECT_TRUE(set.HasUpdated());
  EXPECT_FALSE(set.GetUpdated());
  EXPECT_FALSE(absent.HasUpdated());
}

}  // namespace
}  // namespace quorvane
