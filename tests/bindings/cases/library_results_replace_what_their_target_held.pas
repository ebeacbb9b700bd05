program p;
{ the results of the library's routines replace what their target held
  (a number, a text, an object), the variable of their own argument too;
  an error raised inside a routine, or by a list freed before the call,
  ends the statement that made the call }
function SumWithABadLine: Integer;
var L: TStringList; i, s: Integer;
begin
  L := L.Create;
  for i := 1 to 3 do L.Add(Copy('1x3', i, 1));
  s := 0;
  for i := 0 to L.Count - 1 do s := s + StrToInt(L.Strings[i]);
  Result := s;
end;
function LengthInAFreedList: Integer;
var L: TStringList; n: Integer;
begin
  L := L.Create;
  for n := 1 to 2 do L.Add(IntToStr(n * 111));
  n := Length(L.Strings[0]);
  L.Free;
  Result := n + Length(L.Strings[1]);
end;
var s: String; v: Variant; n, i: Integer; L: TStringList;
begin
  s := ' Abc ';
  s := Trim(s);
  OutType(s);
  s := AnsiUpperCase(s);
  OutType(s);
  s := Copy(s, 2, 5);
  OutType(s);
  s := AnsiLowerCase(s);
  OutType(s);
  v := 7;
  v := IntToStr(v);
  OutType(v);
  v := 'seven';
  v := Length(v);
  OutType(v);
  L := L.Create;
  L.Add('12');
  v := L;
  v := StrToInt(L.Strings[0]);
  OutType(v);
  v := Abs(-5);
  OutType(v);
  n := 0;
  for i := 1 to 3 do n := n + Pos('b', 'abc') * i;
  OutType(n);
  n := 1;
  for i := 1 to 3 do n := Length(IntToStr(n)) + n * 10;
  OutType(n);
  Try('SumWithABadLine');
  Try('LengthInAFreedList');
  L.Free;
  n := n + StrToInt('y');
  Out(n);
end.
