{ Oracle for dates and times: reads one case per line from standard input and
  prints one answer per line.

  A case is fields separated by "|"; "\xHH" stands for the byte HH and "\\" for
  a backslash inside a field. A value is a decimal number or "x" and the 16 hex
  digits of the double. The first field names the routine:
    reset                      the settings below, set field by field
    set|field|text             one setting; day and month names are lists
                               separated by ","
    fmt|value|format           FormatDateTime (the format is the rest of the line)
    d2s|value  t2s|value  dt2s|value     DateToStr, TimeToStr, DateTimeToStr
    s2d|text  s2t|text  s2dt|text        StrToDate, StrToTime, StrToDateTime
    decode|value               DecodeDate and DecodeTime: y m d h n s z
    encd|y|m|d  enct|h|n|s|z  encdt|y|m|d|h|n|s|z
    dow|value  dim|value  doy|value  som|value  eom|value  dateof|value
    timeof|value  incm|value|months  tounix|value  fromunix|seconds
  A date-time answer is "x", the 16 hex digits of the double, a blank and the
  value as yyyy-mm-dd hh:nn:ss.zzz. An exception prints E:<ClassName>:<Message>.
  Answers escape bytes below 0x20 and the backslash as \xHH. }
program DatesOracle;

{$mode delphi}{$H+}

uses
  SysUtils, DateUtils;

var
  Settings: TFormatSettings;

{$I byteescapes.inc}

function Field(const fields: TFields; index: Integer): RawByteString;
begin
  if index < Length(fields) then
    Result := fields[index]
  else
    Result := '';
end;

function ValueOf(const s: RawByteString): TDateTime;
var
  bits: Int64;
  d: Double absolute bits;
  code: Integer;
begin
  if (s <> '') and (s[1] = 'x') then
  begin
    bits := StrToInt64('$' + Copy(s, 2, 16));
    Result := d;
  end
  else
  begin
    Val(s, Result, code);
    if code <> 0 then
      raise Exception.Create('bad value in a case: ' + s);
  end;
end;

function ShowValue(value: TDateTime): RawByteString;
var
  d: Double;
  bits: Int64 absolute d;
begin
  d := value;
  Result := 'x' + IntToHex(bits, 16);
  try
    Result := Result + ' ' + FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', value, Settings);
  except
    on E: Exception do
      Result := Result + ' ?';
  end;
end;

procedure SetList(var names: array of string; const text: RawByteString);
var
  i, start, n: Integer;
begin
  start := 1;
  n := 0;
  for i := 1 to Length(text) + 1 do
    if (i > Length(text)) or (text[i] = ',') then
    begin
      if n <= High(names) then
        names[n] := Copy(text, start, i - start);
      Inc(n);
      start := i + 1;
    end;
end;

procedure ResetSettings;
const
  ShortMonths: array[1..12] of string =
    ('Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec');
  LongMonths: array[1..12] of string =
    ('January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
     'October', 'November', 'December');
  ShortDays: array[1..7] of string = ('Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat');
  LongDays: array[1..7] of string =
    ('Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday');
var
  i: Integer;
begin
  Settings := DefaultFormatSettings;
  Settings.ThousandSeparator := ',';
  Settings.DecimalSeparator := '.';
  Settings.DateSeparator := '-';
  Settings.TimeSeparator := ':';
  Settings.ListSeparator := ',';
  Settings.ShortDateFormat := 'd/m/y';
  Settings.LongDateFormat := 'dd" "mmmm" "yyyy';
  Settings.TimeAMString := 'AM';
  Settings.TimePMString := 'PM';
  Settings.ShortTimeFormat := 'hh:nn';
  Settings.LongTimeFormat := 'hh:nn:ss';
  for i := 1 to 12 do
  begin
    Settings.ShortMonthNames[i] := ShortMonths[i];
    Settings.LongMonthNames[i] := LongMonths[i];
  end;
  for i := 1 to 7 do
  begin
    Settings.ShortDayNames[i] := ShortDays[i];
    Settings.LongDayNames[i] := LongDays[i];
  end;
  Settings.TwoDigitYearCenturyWindow := 50;
end;

procedure SetSetting(const name, text: RawByteString);
var
  c: AnsiChar;
begin
  if text <> '' then
    c := text[1]
  else
    c := #0;
  if name = 'ShortDateFormat' then Settings.ShortDateFormat := text
  else if name = 'LongDateFormat' then Settings.LongDateFormat := text
  else if name = 'ShortTimeFormat' then Settings.ShortTimeFormat := text
  else if name = 'LongTimeFormat' then Settings.LongTimeFormat := text
  else if name = 'DateSeparator' then Settings.DateSeparator := c
  else if name = 'TimeSeparator' then Settings.TimeSeparator := c
  else if name = 'DecimalSeparator' then Settings.DecimalSeparator := c
  else if name = 'TimeAMString' then Settings.TimeAMString := text
  else if name = 'TimePMString' then Settings.TimePMString := text
  else if name = 'TwoDigitYearCenturyWindow' then
    Settings.TwoDigitYearCenturyWindow := StrToInt(text)
  else if name = 'ShortMonthNames' then SetList(Settings.ShortMonthNames, text)
  else if name = 'LongMonthNames' then SetList(Settings.LongMonthNames, text)
  else if name = 'ShortDayNames' then SetList(Settings.ShortDayNames, text)
  else if name = 'LongDayNames' then SetList(Settings.LongDayNames, text)
  else
    raise Exception.Create('unknown setting ' + name);
end;

function Num(const fields: TFields; index: Integer): Word;
begin
  Result := StrToInt(Field(fields, index));
end;

function Answer(const line: RawByteString): RawByteString;
var
  f: TFields;
  cmd: RawByteString;
  v: TDateTime;
  y, m, d, h, n, s, z: Word;
begin
  f := Split(line, 0);
  cmd := f[0];
  if cmd = 'fmt' then
  begin
    f := Split(line, 3);
    Exit(FormatDateTime(Field(f, 2), ValueOf(f[1]), Settings));
  end;
  if cmd = 'reset' then
  begin
    ResetSettings;
    Exit('ok');
  end;
  if cmd = 'set' then
  begin
    f := Split(line, 3);
    SetSetting(f[1], Field(f, 2));
    Exit('ok');
  end;
  if cmd = 'd2s' then Exit(DateToStr(ValueOf(f[1]), Settings));
  if cmd = 't2s' then Exit(TimeToStr(ValueOf(f[1]), Settings));
  if cmd = 'dt2s' then Exit(DateTimeToStr(ValueOf(f[1]), Settings));
  if cmd = 's2d' then Exit(ShowValue(StrToDate(Field(f, 1), Settings)));
  if cmd = 's2t' then Exit(ShowValue(StrToTime(Field(f, 1), Settings)));
  if cmd = 's2dt' then Exit(ShowValue(StrToDateTime(Field(f, 1), Settings)));
  if cmd = 'decode' then
  begin
    v := ValueOf(f[1]);
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, n, s, z);
    Exit(Format('%d %d %d %d %d %d %d', [y, m, d, h, n, s, z]));
  end;
  if cmd = 'encd' then Exit(ShowValue(EncodeDate(Num(f, 1), Num(f, 2), Num(f, 3))));
  if cmd = 'enct' then Exit(ShowValue(EncodeTime(Num(f, 1), Num(f, 2), Num(f, 3), Num(f, 4))));
  if cmd = 'encdt' then
    Exit(ShowValue(EncodeDateTime(Num(f, 1), Num(f, 2), Num(f, 3), Num(f, 4), Num(f, 5),
      Num(f, 6), Num(f, 7))));
  if cmd = 'dow' then Exit(IntToStr(DayOfWeek(ValueOf(f[1]))));
  if cmd = 'dim' then Exit(IntToStr(DaysInMonth(ValueOf(f[1]))));
  if cmd = 'doy' then Exit(IntToStr(DayOfTheYear(ValueOf(f[1]))));
  if cmd = 'som' then Exit(ShowValue(StartOfTheMonth(ValueOf(f[1]))));
  if cmd = 'eom' then Exit(ShowValue(EndOfTheMonth(ValueOf(f[1]))));
  if cmd = 'dateof' then Exit(ShowValue(DateOf(ValueOf(f[1]))));
  if cmd = 'timeof' then Exit(ShowValue(TimeOf(ValueOf(f[1]))));
  if cmd = 'incm' then Exit(ShowValue(IncMonth(ValueOf(f[1]), StrToInt(f[2]))));
  if cmd = 'tounix' then Exit(IntToStr(DateTimeToUnix(ValueOf(f[1]))));
  if cmd = 'fromunix' then Exit(ShowValue(UnixToDateTime(StrToInt64(f[1]))));
  raise Exception.Create('unknown case ' + cmd);
end;

{ Messages are compared up to "is not a valid date" (or time): the wording
  after it is each library's own. }
function MessageCore(const msg: RawByteString): RawByteString;
const
  Marker = ' is not a valid ';
var
  p: Integer;
begin
  p := Pos(Marker, msg);
  if p > 0 then
    Result := Copy(msg, 1, p - 1 + Length(Marker) + 4)
  else
    Result := msg;
end;

var
  line: RawByteString;
  result: RawByteString;
begin
  ResetSettings;
  while not Eof(Input) do
  begin
    ReadLn(line);
    try
      result := Answer(line);
    except
      on E: Exception do
        result := 'E:' + E.ClassName + ':' + MessageCore(E.Message);
    end;
    WriteLn(Escape(result));
  end;
end.
