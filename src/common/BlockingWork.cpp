/*
 * Runs work in place or hands it to the installed runner.
 */
#include "common/BlockingWork.h"

void BlockingWork::run(const Work &work) const {
  if (!runner_ || runner_->onWorkerThread()) {
    work();
    return;
  }
  runner_->run(work);
}
