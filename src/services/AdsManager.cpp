#include "services/AdsManager.h"

namespace soar {

int AdsManager::loadRequests = 0;

void AdsManager::LoadAd() { ++loadRequests; }

}  // namespace soar
