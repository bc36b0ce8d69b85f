#pragma once
#include "quorvane/record.hpp"
#include "quorvane/records/ca-and-idp-targets/model_global_sign_atlas_target_details.hpp"
#include "quorvane/records/ca-and-idp-targets/model_global_sign_gcc_target_details.hpp"
#include "quorvane/records/ca-and-idp-targets/model_godaddy_target_details.hpp"
#include "quorvane/records/ca-and-idp-targets/model_ping_target_details.hpp"
#include "quorvane/records/ca-and-idp-targets/model_salesforce_target_details.hpp"
#include "quorvane/records/ca-and-idp-targets/model_sectigo_target_details.hpp"
#include "quorvane/records/ca-and-idp-targets/model_venafi_target_details.hpp"
#include "quorvane/records/ca-and-idp-targets/model_zero_ssl_target_details.hpp"
#include "quorvane/records/cloud-targets/model_aws_target_details.hpp"
#include "quorvane/records/cloud-targets/model_azure_target_details.hpp"
#include "quorvane/records/cloud-targets/model_eks_target_details.hpp"
#include "quorvane/records/cloud-targets/model_gcp_target_details.hpp"
#include "quorvane/records/cloud-targets/model_gke_target_details.hpp"
#include "quorvane/records/cloud-targets/model_native_k8s_target_details.hpp"
#include "quorvane/records/db-host-targets/model_db_target_details.hpp"
#include "quorvane/records/db-host-targets/model_ldap_target_details.hpp"
#include "quorvane/records/db-host-targets/model_mongo_db_target_details.hpp"
#include "quorvane/records/db-host-targets/model_ssh_target_details.hpp"
#include "quorvane/records/db-host-targets/model_windows_target_details.hpp"
#include "quorvane/records/devops-targets/model_artifactory_target_details.hpp"
#include "quorvane/records/devops-targets/model_chef_target_details.hpp"
#include "quorvane/records/devops-targets/model_dockerhub_target_details.hpp"
#include "quorvane/records/devops-targets/model_github_target_details.hpp"
#include "quorvane/records/devops-targets/model_gitlab_target_details.hpp"
#include "quorvane/records/devops-targets/model_hashi_vault_target_details.hpp"
#include "quorvane/records/devops-targets/model_rabbit_mq_target_details.hpp"
#include "quorvane/records/devops-targets/model_web_target_details.hpp"
#include "quorvane/records/targets/model_custom_target_details.hpp"
#include "quorvane/records/targets/model_linked_target_details.hpp"

namespace quorvane {

// A target's connection details: one optional member per target kind, independent of each
// other; every member present is written.
#define QV_FIELDS_TargetTypeDetailsInput(X)                                                                  \
  X(ArtifactoryTargetDetails,     "artifactory_target_details",      ArtifactoryTargetDetails,     optional) \
  X(AwsTargetDetails,             "aws_target_details",              AWSTargetDetails,             optional) \
  X(AzureTargetDetails,           "azure_target_details",            AzureTargetDetails,           optional) \
  X(ChefTargetDetails,            "chef_target_details",             ChefTargetDetails,            optional) \
  X(CustomTargetDetails,          "custom_target_details",           CustomTargetDetails,          optional) \
  X(DbTargetDetails,              "db_target_details",               DbTargetDetails,              optional) \
  X(DockerhubTargetDetails,       "dockerhub_target_details",        DockerhubTargetDetails,       optional) \
  X(EksTargetDetails,             "eks_target_details",              EKSTargetDetails,             optional) \
  X(GcpTargetDetails,             "gcp_target_details",              GcpTargetDetails,             optional) \
  X(GithubTargetDetails,          "github_target_details",           GithubTargetDetails,          optional) \
  X(GitlabTargetDetails,          "gitlab_target_details",           GitlabTargetDetails,          optional) \
  X(GkeTargetDetails,             "gke_target_details",              GKETargetDetails,             optional) \
  X(GlobalsignAtlasTargetDetails, "globalsign_atlas_target_details", GlobalSignAtlasTargetDetails, optional) \
  X(GlobalsignTargetDetails,      "globalsign_target_details",       GlobalSignGCCTargetDetails,   optional) \
  X(GodaddyTargetDetails,         "godaddy_target_details",          GodaddyTargetDetails,         optional) \
  X(HashiVaultTargetDetails,      "hashi_vault_target_details",      HashiVaultTargetDetails,      optional) \
  X(LdapTargetDetails,            "ldap_target_details",             LdapTargetDetails,            optional) \
  X(LinkedTargetDetails,          "linked_target_details",           LinkedTargetDetails,          optional) \
  X(MongoDbTargetDetails,         "mongo_db_target_details",         MongoDBTargetDetails,         optional) \
  X(NativeK8sTargetDetails,       "native_k8s_target_details",       NativeK8sTargetDetails,       optional) \
  X(PingTargetDetails,            "ping_target_details",             PingTargetDetails,            optional) \
  X(RabbitMqTargetDetails,        "rabbit_mq_target_details",        RabbitMQTargetDetails,        optional) \
  X(SalesforceTargetDetails,      "salesforce_target_details",       SalesforceTargetDetails,      optional) \
  X(SectigoTargetDetails,         "sectigo_target_details",          SectigoTargetDetails,         optional) \
  X(SshTargetDetails,             "ssh_target_details",              SSHTargetDetails,             optional) \
  X(VenafiTargetDetails,          "venafi_target_details",           VenafiTargetDetails,          optional) \
  X(WebTargetDetails,             "web_target_details",              WebTargetDetails,             optional) \
  X(WindowsTargetDetails,         "windows_target_details",          WindowsTargetDetails,         optional) \
  X(ZerosslTargetDetails,         "zerossl_target_details",          ZeroSSLTargetDetails,         optional)
QV_RECORD(TargetTypeDetailsInput)

}  // namespace quorvane
