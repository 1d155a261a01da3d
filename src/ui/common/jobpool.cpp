#include "ui/common/jobpool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace pravex {

QThreadPool& JobPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;  // lives as long as the program: jobs may outlive any window
        made->setMaxThreadCount(kJobPoolThreads);
        // Joined as the application ends, so that each thread's own caches go with it.
        qAddPostRoutine([] { JobPool().waitForDone(kJobPoolExitWaitMs); });
        return made;
    }();
    return *pool;
}

}  // namespace pravex
