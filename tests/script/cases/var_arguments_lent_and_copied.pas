program p;
var s, r: String;
    i: Integer;

procedure Append(var t: String; x: String);
begin
  t := t + x;
end;

procedure Both(var a, b: String);
begin
  a := a + '1';
  b := b + '2';
end;

function Build(n: Integer): String;
var i: Integer;
    acc: String;
begin
  acc := '';
  for i := 1 to n do Append(acc, 'ab');
  Result := '[';
  Append(Result, acc);
  Append(Result, ']');
end;

procedure Fail(var t: String);
begin
  t := t + '!';
  Raise('stop');
end;

function Keeps: String;
begin
  Result := 'kept';
  Fail(Result);
end;

function Loses: String;
var local: String;
begin
  Result := 'before';
  local := 'own';
  Fail(local);
  Result := local;
end;

begin
  s := 'x';
  Append(s, 'y');
  Print(s);
  r := s;
  Append(s, 'z');
  Print(s);
  Print(r);
  Both(s, s);
  Print(s);
  Both(s, r);
  Print(s);
  Print(r);
  Print(Build(3));
  Print(CallCatch('Keeps'));
  Print(CallCatch('Loses'));
  i := 3;
  Twice(i);
  Print(i);
  Append(s, s);
  Print(s);
end.
