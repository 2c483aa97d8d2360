// webcgi: started by the web server once per HTTP request.

#include "frontend/cgi.h"

#ifdef NVR_DEFER_CRYPTO_PROBE
void crypto_probe_allowed();
#endif

int main()
{
#ifdef NVR_DEFER_CRYPTO_PROBE
    crypto_probe_allowed();
#endif
    return cgi_main(stdin, stdout);
}
