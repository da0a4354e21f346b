/*
 * Goes through call_once, so repeated or simultaneous calls still run the three steps once, in
 * order.
 */
#include "app/Program.h"

#include <mutex>

#include "app/Registration.h"

namespace Program
{
    void Prepare()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            Registration::RegisterAllTypes();
            FixComponentIds();
            ConnectSubsystems();
        });
    }
}
