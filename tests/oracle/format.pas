{ Oracle for the text, Format and integer routines: reads one case per line
  from standard input and prints one answer per line.

  A case is fields separated by "|"; "\xHH" stands for the byte HH and "\\" for
  a backslash inside a field. The first field names the routine:
    F|format|arg...      Format; an argument is a kind letter and its text:
                         i integer, l int64, q qword, d double, c currency (raw
                         ten-thousandths), s text, b boolean (0/1), p pointer,
                         e unassigned variant
    I|text  L|text       StrToInt, StrToInt64
    V|text  W|text       Val into longint, int64: value/code
    D|text               Val into double: bits in hex/code
    H|value|digits       IntToHex of an int64;  h: of a longint
    B|text               StrToBool
    C|a|b  T|a|b         CompareStr, CompareText
    copy|s|index|count  pos|sub|s|offset  del|s|index|count  ins|source|s|index
    trim|s  triml|s  trimr|s  up|s  low|s  quote|s  dequote|s|quote
    replace|s|old|new|flags (a: all, i: ignore case)  isdelim|delims|s|index
    lastdelim|delims|s
  An exception prints E:<ClassName>:<Message>. Answers escape bytes below
  0x20 and the backslash as \xHH.
  Texts stay bytes: fields are RawByteString and no wide-string manager is
  linked, so windows-1251 input passes through unconverted whatever the
  locale of the run. }
program FormatOracle;

{$mode delphi}{$H+}

uses
  SysUtils, StrUtils, Variants;

{$I byteescapes.inc}

function BoolText(b: Boolean): RawByteString;
begin
  if b then Result := 'true' else Result := 'false';
end;

function DoFormat(const f: TFields): RawByteString;
var
  args: array of TVarRec;
  texts: array of AnsiString;
  floats: array of Extended;
  currs: array of Currency;
  int64s: array of Int64;
  qwords: array of QWord;
  empties: array of Variant;
  i, n, code: Integer;
  kind: AnsiChar;
  body: RawByteString;
  d: Double;
  raw: Int64;
begin
  n := Length(f) - 2;
  SetLength(args, n);
  SetLength(texts, n);
  SetLength(floats, n);
  SetLength(currs, n);
  SetLength(int64s, n);
  SetLength(qwords, n);
  SetLength(empties, n);
  for i := 0 to n - 1 do
  begin
    kind := f[i + 2][1];
    body := Copy(f[i + 2], 2, MaxInt);
    case kind of
      'i':
        begin
          args[i].VType := vtInteger;
          args[i].VInteger := StrToInt(body);
        end;
      'l':
        begin
          int64s[i] := StrToInt64(body);
          args[i].VType := vtInt64;
          args[i].VInt64 := @int64s[i];
        end;
      'q', 'p':
        begin
          qwords[i] := StrToQWord(body);
          if kind = 'q' then
          begin
            args[i].VType := vtQWord;
            args[i].VQWord := @qwords[i];
          end
          else
          begin
            args[i].VType := vtPointer;
            args[i].VPointer := Pointer(PtrUInt(qwords[i]));
          end;
        end;
      'd':
        begin
          Val(body, d, code);
          floats[i] := d;
          args[i].VType := vtExtended;
          args[i].VExtended := @floats[i];
        end;
      'c':
        begin
          raw := StrToInt64(body);
          Move(raw, currs[i], SizeOf(raw));
          args[i].VType := vtCurrency;
          args[i].VCurrency := @currs[i];
        end;
      's':
        begin
          texts[i] := body;
          args[i].VType := vtAnsiString;
          args[i].VAnsiString := Pointer(texts[i]);
        end;
      'b':
        begin
          args[i].VType := vtBoolean;
          args[i].VBoolean := body = '1';
        end;
      'e':
        begin
          args[i].VType := vtVariant;
          args[i].VVariant := @empties[i];
        end;
    end;
  end;
  Result := Format(f[1], args);
end;

function ValDouble(const s: RawByteString): RawByteString;
var
  d: Double;
  code: Integer;
begin
  d := 7;
  Val(s, d, code);
  if code <> 0 then d := 0;
  Result := IntToHex(PInt64(@d)^, 16) + '/' + IntToStr(code);
end;

function ReplaceFlags(const s: RawByteString): TReplaceFlags;
begin
  Result := [];
  if Pos('a', s) > 0 then Include(Result, rfReplaceAll);
  if Pos('i', s) > 0 then Include(Result, rfIgnoreCase);
end;

function Answer(const f: TFields): RawByteString;
var
  op, s: RawByteString;
  i32, code: LongInt;
  i64: Int64;
begin
  op := f[0];
  if op = 'F' then Result := DoFormat(f)
  else if op = 'I' then Result := IntToStr(StrToInt(f[1]))
  else if op = 'L' then Result := IntToStr(StrToInt64(f[1]))
  else if op = 'V' then
  begin
    Val(f[1], i32, code);
    if code <> 0 then i32 := 0;
    Result := IntToStr(i32) + '/' + IntToStr(code);
  end
  else if op = 'W' then
  begin
    Val(f[1], i64, code);
    if code <> 0 then i64 := 0;
    Result := IntToStr(i64) + '/' + IntToStr(code);
  end
  else if op = 'D' then Result := ValDouble(f[1])
  else if op = 'H' then Result := IntToHex(StrToInt64(f[1]), StrToInt(f[2]))
  else if op = 'h' then Result := IntToHex(LongInt(StrToInt64(f[1])), StrToInt(f[2]))
  else if op = 'B' then Result := BoolText(StrToBool(f[1]))
  else if op = 'C' then Result := IntToStr(CompareStr(f[1], f[2]))
  else if op = 'T' then Result := IntToStr(CompareText(f[1], f[2]))
  else if op = 'copy' then Result := Copy(f[1], StrToInt(f[2]), StrToInt(f[3]))
  else if op = 'pos' then Result := IntToStr(PosEx(f[1], f[2], StrToInt(f[3])))
  else if op = 'del' then
  begin
    s := f[1];
    Delete(s, StrToInt(f[2]), StrToInt(f[3]));
    Result := s;
  end
  else if op = 'ins' then
  begin
    s := f[2];
    Insert(f[1], s, StrToInt(f[3]));
    Result := s;
  end
  else if op = 'trim' then Result := Trim(f[1])
  else if op = 'triml' then Result := TrimLeft(f[1])
  else if op = 'trimr' then Result := TrimRight(f[1])
  else if op = 'up' then Result := UpperCase(f[1])
  else if op = 'low' then Result := LowerCase(f[1])
  else if op = 'quote' then Result := QuotedStr(f[1])
  else if op = 'dequote' then Result := AnsiDequotedStr(f[1], f[2][1])
  else if op = 'replace' then Result := StringReplace(f[1], f[2], f[3], ReplaceFlags(f[4]))
  else if op = 'isdelim' then Result := BoolText(IsDelimiter(f[1], f[2], StrToInt(f[3])))
  else if op = 'lastdelim' then Result := IntToStr(LastDelimiter(f[1], f[2]))
  else Result := '?unknown case ' + op;
end;

var
  line, output: RawByteString;
begin
  while not Eof(Input) do
  begin
    ReadLn(line);
    try
      output := Answer(Split(line, 0));
    except
      on E: Exception do output := 'E:' + E.ClassName + ':' + E.Message;
    end;
    WriteLn(Escape(output));
  end;
end.
