// French readers of numbers, dates, clock times, telephone numbers and percentages. Each
// recogniser rewrites a word (a kTokenSize buffer) in place and answers with its code.
#pragma once

extern "C" {
extern const char g_szNumberString[100][30];
extern const char g_szMonthString[13][2][14];
extern const char g_szWeekString[7][2][12];
extern const char STRING_AMPM[2][10];
extern const char STRING_MONEY_UNIT[2][20];
extern const char STRING_MONEY_UNITS[2][20];

int Process_Number2Cardinal(const char* digits);   // reading in g_szReadingBuffer
int Process_Number2Ordinal(const char* digits);
int Process_Number2Digit(const char* digits);
int Is_OrdinaryNumber(const char* rest, int* position);
int Is_Million(const char* rest, int* position);
int Is_MoneyUnit(char character, int* position);
int Process_Number_buff(const char* numberText, char* destination, int kind, int moneyUnit, int million);
int Process_Numbers(char* word, int moneyUnit, int nextIsMillion);   // 11, 100 or 0

int Find_YearMonthDay(const char* word, int* year, int* month, int* day, char* yearDigits);
int Process_YearMonthDay(char* word);   // 6 or 0
int Find_Month(const char* word);
int Find_DayOfWeek(const char* word);
int Process_Date(char* word);           // 7 or 0
int Is_HourMinute(const char* word, int* hour, int* minute);
int Is_Hour(const char* word);
int Is_Minute(const char* word);
int Is_AmPm(const char* word);
int Process_Time(char* word, char* nextWord);   // 100, 8 or 0
int Get_PhoneNumberEndPosition(const char* word);
int Process_PhoneNumber2Text(const char* word);
int Process_PhoneNumber(char* word);            // 9 or 0
int Process_Percent(char* word, char* nextWord);   // 100, 10 or 0
}
