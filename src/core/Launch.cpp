#include "core/Launch.h"

namespace soar {

Launch Launch::instance;

}  // namespace soar
