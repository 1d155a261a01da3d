#include "ui/common/jobpool.h"

#include <QThreadPool>

namespace pravex {

QThreadPool& JobPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;  // lives as long as the program: jobs may outlive any window
        made->setMaxThreadCount(kJobPoolThreads);
        return made;
    }();
    return *pool;
}

}  // namespace pravex
