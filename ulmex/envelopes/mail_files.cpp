/*
 * Builds paths by joining plain or fixed names onto the configured post-office or local mail
 * directory. JoinIn returns an empty path when that directory is unset.
 */
#include "ulmex/envelopes/mail_files.h"

#include <optional>

#include "ulmex/core/mail_settings.h"
#include "ulmex/core/path_names.h"

namespace envelopes {
namespace {

std::string JoinIn(const std::optional<std::string>& directory, std::string_view name) {
  return directory ? ulmex::JoinPath(*directory, name) : std::string();
}

}  // namespace

std::string JoinName(std::string_view directory, const PlainName& name) { return ulmex::JoinPath(directory, name.text()); }
std::string JoinName(std::string_view directory, FixedName name) { return ulmex::JoinPath(directory, name.text()); }

std::string PostOfficeFile(const PlainName& name) { return JoinIn(ulmex::TheMailSettings().post_office_dir, name.text()); }
std::string PostOfficeFile(FixedName name) { return JoinIn(ulmex::TheMailSettings().post_office_dir, name.text()); }
std::string LocalMailFile(FixedName name) { return JoinIn(ulmex::TheMailSettings().local_mail_dir, name.text()); }

std::string UserBoxPath() {
  // The configured user name must pass the plain-name check; a name that fails gives an empty path
  // instead of some other file in the post office.
  const std::optional<PlainName> user = PlainName::Check(ulmex::TheMailSettings().user_name, "box");
  return user ? PostOfficeFile(user->BoxFile()) : std::string();
}

// The number is joined by MailFilName into the MAILFIL subdirectory.
std::string StoredFilePathIn(std::string_view directory, const PlainName& number) {
  return ulmex::MailFilName(directory, number.text());
}

}  // namespace envelopes
