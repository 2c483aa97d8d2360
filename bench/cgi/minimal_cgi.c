/* Baseline for the per-request cost of webcgi: a static C CGI program that
 * answers a fixed text and does nothing else. */
#include <stdio.h>

int main(void)
{
    fputs("Content-type: text/plain\r\n\r\nOK", stdout);
    return 0;
}
