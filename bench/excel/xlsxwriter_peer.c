/* The same workbook as the benchmark's generator, written by libxlsxwriter in constant-memory
 * mode: header bold with a fill, first row frozen, widths set. */
#include <stdio.h>
#include <xlsxwriter.h>

#define FOI 10
#define RANDURI 10000
#define COLOANE 10

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    /* In constant-memory mode libxlsxwriter flushes each row as it goes, so rows must be written
       top to bottom. A NULL tmpdir uses the system default. */
    lxw_workbook_options optiuni = {.constant_memory = LXW_TRUE, .tmpdir = NULL};
    lxw_workbook* carte = workbook_new_opt(argv[1], &optiuni);
    lxw_format* antet = workbook_add_format(carte);
    format_set_bold(antet);
    format_set_pattern(antet, LXW_PATTERN_SOLID);
    format_set_bg_color(antet, 0xEFEAE0);
    char nume[32], text[64];
    for (int f = 0; f < FOI; f++) {
        snprintf(nume, sizeof nume, "Foaie %d", f + 1);
        lxw_worksheet* foaie = workbook_add_worksheet(carte, nume);
        worksheet_freeze_panes(foaie, 1, 0);
        for (int c = 0; c < COLOANE; c++) worksheet_set_column(foaie, c, c, 14, NULL);
        for (int c = 0; c < COLOANE; c++) {
            snprintf(text, sizeof text, "Coloana %d", c + 1);
            worksheet_write_string(foaie, 0, c, text, antet);
        }
        /* Row 0 holds the headers, so data rows run from 1 to 9999; ten sheets of ten columns give
           999,900 data cells. */
        for (int r = 1; r < RANDURI; r++) {
            for (int c = 0; c < COLOANE; c++) {
                /* Even columns get numbers and odd columns get text. r % 997 makes names repeat:
                   rows 5 and 1002 both write Produs 5-1. */
                if (c % 2 == 0) {
                    worksheet_write_number(foaie, r, c, r * (c + 1) + f * 0.25, NULL);
                } else {
                    snprintf(text, sizeof text, "Produs %d-%d", r % 997, c);
                    worksheet_write_string(foaie, r, c, text, NULL);
                }
            }
        }
    }
    /* Closing the workbook writes the file, and the exit status reflects only that step. */
    return workbook_close(carte) == LXW_NO_ERROR ? 0 : 1;
}
