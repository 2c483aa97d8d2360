// webcgi: started by the web server once per HTTP request.

#include "frontend/cgi.h"

int main() { return cgi_main(stdin, stdout); }
