#pragma once

// How qlrp-admin gets the passwords it needs: from a file only its owner may read, an
// environment variable or a prompt, never from its command line.

#include "core/export.h"

#include <QString>

#include <optional>

QLRP_INTERFACE_BEGIN

namespace qlrp::admin {

// Where a secret may come from, in this order: `file` when given (a regular file owned by
// this user that no one else may read or write; its first line), the environment variable
// `envName` when set, else a prompt on the terminal without echo (`prompt`; asked twice
// when `confirm`). nullopt with the reason in `error` when none of them gives one.
std::optional<QString> readSecret(const QString& file, const char* envName, const QString& prompt, bool confirm,
                                  QString* error);

// Signs this process in as `user` with `password` for the application server at
// `address`: for 127.0.0.1 in process the password is checked here against the
// installation's database; over TCP the server checks it when the connection opens.
// False with the reason in `error`.
bool signIn(const QString& user, const QString& company, const QString& password, bool inProcess, QString* error);

}  // namespace qlrp::admin

QLRP_INTERFACE_END
