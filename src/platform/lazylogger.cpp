/*
 * Forwards messages to a shared writer, testing the switch before writer(), since that call
 * creates one regardless.
 */
#include "platform/lazylogger.h"

#include "platform/logger.h"

namespace quv {

const std::shared_ptr<cLogger>& LazyLogger::writer()
{
    if (!writer_) writer_ = std::make_shared<cLogger>();
    return writer_;
}

void LazyLogger::Log(const std::string& message)
{
    if (!*logOn_) return;
    writer()->Log(message);
}

}  // namespace quv
