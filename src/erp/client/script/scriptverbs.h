#pragma once

// The verbs of a step script as a table: a step is a JSON object with exactly one verb,
// and the verb's handler does it. Handlers say in the step's outcome what happened and
// give back why a step failed (empty when it succeeded).

#include "core/export.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

QLRP_INTERFACE_BEGIN

class QObject;
class QWidget;

namespace qlrp::erp {

class ScriptSession;

struct StepCall {
    ScriptSession& session;
    const QJsonObject& step;
    QJsonValue arg;           // the verb's own value
    QString target;           // the same as text (a component, a file, a key...)
    QJsonObject& outcome;
    QWidget* form = nullptr;        // the dialog, for verbs that need it open
    QObject* component = nullptr;   // the component `target` names, for verbs that need one
};

struct StepVerb {
    // What must be there before the handler runs: the verb fails with "the dialog is
    // closed" or "the dialog has no component ..." otherwise.
    enum Needs { Nothing, Dialog, Component };
    const char* name;
    Needs needs;
    bool answer;  // queues an answer for a window; such a step may name a screenshot too
    QString (*handler)(StepCall&);
};

// Every verb, in the order the errors list them.
const QList<StepVerb>& stepVerbs();
QStringList stepVerbNames();

}  // namespace qlrp::erp

QLRP_INTERFACE_END
