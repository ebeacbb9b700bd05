program p;
{ a variable compared with a parameter either way round, and an expression
  compared with a parameter, as the tests of if: every relation, over
  numbers of mixed types (within the tolerance), texts, a text and a
  number, and an empty variable }

function Relations(x, b: Variant): String;
var a: Variant;
begin
  a := x;
  Result := '';
  if a < b then Result := Result + '<';
  if b >= a then Result := Result + 'L';
  if b = a then Result := Result + '=';
  if a <> b then Result := Result + '#';
  if b <= a then Result := Result + 'G';
  if a > b then Result := Result + '>';
end;

function SumParam(x, y, b: Variant): String;
begin
  if x + y < b then Result := '<';
  if x + y = b then Result := '=';
  if x + y > b then Result := '>';
end;

function EmptyParam(b: Variant): String;
var a: Variant;
begin
  Result := '';
  if a < b then Result := Result + '<';
  if a = b then Result := Result + '=';
  if b < a then Result := Result + '>';
end;

begin
  Print(Relations(1, 2) + ' ' + SumParam(1, 0, 2));
  Print(Relations(2, 2) + ' ' + SumParam(1, 1, 2));
  Print(Relations(3, 2) + ' ' + SumParam(2, 1, 2));
  Print(Relations(2.5, 2) + ' ' + SumParam(2, 0.5, 2));
  Print(Relations(1.00001, 1) + ' ' + SumParam(1, 0.00001, 1));
  Print(Relations('abc', 'abd') + ' ' + SumParam('ab', 'c', 'abc'));
  Print(Relations('abd', 'abc') + ' ' + Relations(10, '5'));
  Print(Relations('5', 10) + ' ' + SumParam('1', '0', 9));
  Print(EmptyParam(0) + ' ' + EmptyParam(5) + ' ' + EmptyParam(-5));
  Print(Relations('abc', 10));
end.
