#include "application.h"

#include "error_box.h"
#include "termination_signals.h"

#include <QApplication>
#include <QWidget>

namespace Application {

int run(const std::function<std::unique_ptr<QWidget>()> &createMainForm)
{
    Failures::setTerminated(false);
    // What fails on the way is put into words as the guard does for a handler.
    const std::optional<ErrorBox::Failure> failure = ErrorBox::failureOf([&] {
        // A termination signal ends the program as "Salir" does: the loop ends, the window and
        // its port are destroyed here, the exit code is 0.
        const TerminationSignals termination([] { terminate(); });
        std::unique_ptr<QWidget> mainForm = createMainForm();
        mainForm->show();
        QApplication::exec();
    });
    if (failure)
        ErrorBox::show(failure->message, failure->hint);
    Failures::setTerminated(false);
    return 0;
}

void terminate()
{
    Failures::setTerminated(true);
    QCoreApplication::quit();
}

bool terminated()
{
    return Failures::terminated();
}

} // namespace Application
