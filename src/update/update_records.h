#pragma once

#include "common/maker.h"

#include <QString>

#include <array>
#include <functional>

namespace vestamor {

// The product number the update service knows this program by. The version compared with the
// reply is kCurrentVersion, not the main window's caption version.
inline constexpr int kSoftNo = 2002;

struct TAdMsgRec {
    QString Caption;
    QString Hint;
    QString Link;
    bool operator==(const TAdMsgRec&) const = default;
};

struct TInstallRec {
    QString Tag;
    QString Url;
    QString Name;
    bool operator==(const TInstallRec&) const = default;
};

// The service's reply as read. Every parse that succeeds overwrites every field.
struct TUpdateParam {
    QString retucode;
    QString softno;
    QString ver;
    QString disdate;
    QString date;
    QString webroot;
    QString content;
    QString minver;
    QString update1;
    QString update2;
    QString download;
    QString updatetip;
    QString size;
    QString news;
    std::array<QString, 4> AdMsgText;
    std::array<TAdMsgRec, 4> AdMsg;
    QString InstallText;
    TInstallRec Install;
    std::array<QString, 10> AdUrl;
};

struct TRespRec {
    int Code = 0;   // HTTP status; kept for diagnosis only
    QString Text;   // decoded body
};

// One request per run, owned by the notice window. The worker works on its own copy of Url
// and hands its result back on the window's thread, where it lands in Resp before OnSuccess or
// OnFail runs; so the worker never writes into a window that may already be gone.
struct TReqPara {
    QString Url;
    std::function<void()> OnSuccess;
    std::function<void()> OnFail;
    TRespRec Resp;
};

}  // namespace vestamor
